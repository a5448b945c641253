#include "gallery.h"

#include "render_support.h"

namespace rendertest {

using qzgdi::Marker;

namespace {

// The base palette as the filter sends it first.
std::vector<qzgdi::Rgb> BasePalette() {
    std::vector<qzgdi::Rgb> colors;
    for (int i = 0; i <= 80; ++i) {
        const auto c = qzgdi::style::BasePaletteColor(i);
        colors.push_back({c.red, c.green, c.blue});
    }
    return colors;
}

Picture Start() {
    Picture p({0, 0, 1000, 800});
    p.Palette(0, BasePalette());
    p.Fonts({"Swiss:Helvetica", "Roman:Tms Rmn", "Modern:Modern", "Script:Script", "Swiss:Helvetica Bold",
             "Roman:Tms Rmn Italic", "Swiss:Helvetica-Narrow", "Roman:Tms Rmn Bold Italic"});
    p.Set(IntAttr::SelectFont, 1);
    return p;
}

Picture Lines() {
    Picture p = Start();
    // Every line style, one row each, in the base colours.
    const int32_t styles[] = {1, 2, 3, 4, 5, -2, -3};
    for (int i = 0; i < 7; ++i) {
        const double y = 760 - 50.0 * i;
        p.Set(IntAttr::LineColor, i + 1).Set(IntAttr::LineStyle, styles[i]).Set(RealAttr::LineWidth, 2);
        p.Line({{40, y}, {440, y}});
    }
    // Widths 0 (hairline), 1, 4, 8.
    p.Set(IntAttr::LineStyle, 1).Set(IntAttr::LineColor, 7);
    const double widths[] = {0, 1, 4, 8};
    for (int i = 0; i < 4; ++i) p.Set(RealAttr::LineWidth, widths[i]).Line({{500 + 40.0 * i, 440}, {500 + 40.0 * i, 780}});
    // A zigzag with wide dashed corners.
    p.Set(IntAttr::LineColor, 10).Set(RealAttr::LineWidth, 3).Set(IntAttr::LineStyle, 4);
    p.Line({{700, 450}, {760, 770}, {820, 450}, {880, 770}, {960, 450}});
    // Arcs: a quarter from east to north, an arc through south, conjugate ellipses.
    p.Set(IntAttr::LineStyle, 1).Set(RealAttr::LineWidth, 2).Set(IntAttr::LineColor, 2);
    p.Arc({150, 250}, {250, 250}, {150, 350}, {100, 0}, {0, 100});
    p.Set(IntAttr::LineColor, 1).Arc({150, 250}, {230, 250}, {150, 330}, {-80, 0}, {80, 0});
    p.Set(IntAttr::LineColor, 12).FullArc({400, 250}, 500, 300, 420, 350);
    p.Set(IntAttr::LineColor, 11).Set(IntAttr::LineStyle, 2).FullArc({650, 250}, 780, 250, 650, 320);
    p.Set(IntAttr::LineStyle, 1).Set(IntAttr::LineColor, 9).FullArc({880, 250}, 940, 310, 850, 280);
    // Every marker code, then the default size.
    const int32_t markers[] = {1, 2, 3, 4, 5, -6, -7, -10, -11, -14, 0};
    p.Set(IntAttr::MarkerColor, 7).Set(RealAttr::MarkerSize, 40);
    for (int i = 0; i < 11; ++i) p.Set(IntAttr::MarkerSymbol, markers[i]).Markers({{50 + 85.0 * i, 90}});
    p.Set(IntAttr::MarkerColor, 2).Set(IntAttr::MarkerSymbol, 3).Add(qzgdi::rec::SetReal{RealAttr::MarkerSize, 1000.0 / 64});
    p.Markers({{50, 30}, {135, 30}, {220, 30}});
    return p;
}

Picture Areas() {
    Picture p = Start();
    const auto cell = [&](int col, int row, auto &&setup) {
        const double x = 20 + col * 245.0, y = 620 - row * 195.0;
        setup();
        p.Box(x, y, x + 225, y + 170);
    };
    p.Set(IntAttr::AreaEdges, 1).Set(IntAttr::BorderColor, 7).Set(RealAttr::BorderWidth, 1);
    // Row 0 and 1: dot shadings 7 (densest) to 1, then solid.
    for (int i = 0; i < 7; ++i)
        cell(i % 4, i / 4, [&] {
            p.Set(IntAttr::FillColor, 1 + i).Set(IntAttr::FillStyle, 2).Set(IntAttr::FillPattern, 7 - i);
        });
    cell(3, 1, [&] { p.Set(IntAttr::FillColor, 10).Set(IntAttr::FillStyle, 1); });
    // Row 2: hatches, the wide ones over a blue box with opaque gaps.
    const int32_t hatches[] = {1, 2, 3, 4};
    for (int i = 0; i < 4; ++i)
        cell(i, 2, [&] { p.Set(IntAttr::FillColor, 2).Set(IntAttr::FillStyle, 3).Set(IntAttr::FillHatch, hatches[i]); });
    // Row 3: -13 transparent over blue, -14 opaque over blue, even-odd donut, empty with a thick dashed border.
    p.Set(IntAttr::FillStyle, 1).Set(IntAttr::FillColor, 1).Set(IntAttr::AreaEdges, 0).Box(20, 40, 490, 120);
    p.Set(IntAttr::AreaEdges, 1);
    cell(0, 3, [&] { p.Set(IntAttr::FillColor, 6).Set(IntAttr::FillStyle, 3).Set(IntAttr::FillHatch, -13); });
    cell(1, 3, [&] {
        p.Set(IntAttr::BackgroundMode, 0).Set(IntAttr::FillColor, 2).Set(IntAttr::FillStyle, 3).Set(IntAttr::FillHatch, -14);
    });
    p.Set(IntAttr::BackgroundMode, 1).Set(IntAttr::FillStyle, 1).Set(IntAttr::FillColor, 4);
    p.Set(IntAttr::BorderColor, 9).Set(RealAttr::BorderWidth, 3);
    p.Area({{{510, 30}, {735, 30}, {735, 195}, {510, 195}}, {{560, 70}, {685, 70}, {685, 155}, {560, 155}}});
    p.Set(IntAttr::FillStyle, 4).Set(IntAttr::BorderStyle, 2).Set(RealAttr::BorderWidth, 4).Set(IntAttr::BorderColor, 3);
    p.Box(755, 30, 980, 195);
    return p;
}

Picture Texts() {
    Picture p = Start();
    p.Set(IntAttr::TextColor, 7).Set(RealAttr::CharHeight, 30);
    const char *samples[] = {"Swiss Helvetica 123", "Roman Times \xC4\xD6\xFC", "Modern mono 0O1l",
                             "Script flourish",    "Swiss Bold",         "Roman Italic",
                             "Swiss Narrow narrow", "Roman Bold Italic \x80"};
    for (int i = 0; i < 8; ++i) p.Set(IntAttr::SelectFont, i + 1).Text({30, 760 - 45.0 * i}, samples[i]);
    p.Set(IntAttr::SelectFont, 1);
    // Alignments around a marked point.
    p.Set(IntAttr::MarkerColor, 2).Set(IntAttr::MarkerSymbol, 2).Set(RealAttr::MarkerSize, 20);
    const struct {
        int32_t h, v;
        double y;
        const char *text;
    } aligns[] = {{1, 0, 760, "left base"}, {2, 3, 680, "centre half"}, {3, 1, 600, "right top"},
                  {3, 5, 520, "right bottom"}, {2, 2, 440, "centre cap"}};
    for (const auto &a : aligns) {
        p.Align(a.h, a.v).Text({800, a.y}, a.text).Markers({{800, a.y}});
    }
    p.Align(0, 0);
    // Directions: rotated 30 degrees, climbing, upside down, sheared.
    p.Set(IntAttr::TextColor, 1).Angle(-5, 8.66, 8.66, 5).Text({40, 80}, "Rotated 30");
    p.Set(IntAttr::TextColor, 12).Angle(-10, 0, 0, 10).Text({975, 250}, "Climbing");
    p.Set(IntAttr::TextColor, 11).Angle(0, -10, -10, 0).Text({700, 120}, "Upside down");
    p.Angle(0, 10, 10, 0).Set(IntAttr::TextColor, 2).Set(RealAttr::CharShear, 0.5).Text({560, 330}, "Sheared");
    p.Set(RealAttr::CharShear, 0);
    // Fitted text, and opaque text cells over a box.
    p.Set(IntAttr::TextColor, 9).Fitted(400, 40, {40, 300}, "Fitted wide");
    p.Fitted(120, 40, {40, 240}, "Squeezed text");
    p.Set(IntAttr::FillColor, 6).Set(IntAttr::AreaEdges, 0).Box(250, 150, 520, 270);
    p.Set(IntAttr::TextColor, 7).Set(IntAttr::BackgroundMode, 0).Text({270, 190}, "Opaque");
    p.Set(IntAttr::BackgroundMode, 1).Text({270, 230}, "Clear");
    return p;
}

Picture ImagesAndMix() {
    Picture p = Start();
    // A one-bit 16 x 16 ring, palette white / black as the filter sends it.
    std::vector<uint8_t> ring(16 * 4, 0);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) {
            const double dx = x - 7.5, dy = y - 7.5, r2 = dx * dx + dy * dy;
            if ((r2 > 16 && r2 < 49) || (x == 0 && y == 0)) ring[size_t(y) * 4 + size_t(x / 8)] |= uint8_t(0x80 >> (x % 8));
        }
    p.Palette(0, {{255, 255, 255}, {0, 0, 0}});
    p.Image({40, 760, 360, 440}, 16, 16, -1, ring);
    // A four-bit 8 x 2 strip of the 16 first colours of the base palette.
    const std::vector<qzgdi::Rgb> base = BasePalette();
    const std::vector<qzgdi::Rgb> sixteen(base.begin(), base.begin() + 16);
    p.Palette(0, sixteen);
    std::vector<uint8_t> strip = {0x01, 0x23, 0x45, 0x67, 0x89, 0xAB, 0xCD, 0xEF};
    p.Image({400, 760, 960, 600}, 8, 2, -4, strip);
    // Mix: blue, then red OR-ed over it, then green underpainted.
    p.Set(IntAttr::AreaEdges, 0).Set(IntAttr::FillColor, 1).Box(420, 300, 700, 520);
    p.Set(IntAttr::MixMode, 7).Set(IntAttr::FillColor, 2).Box(560, 380, 840, 580);
    p.Set(IntAttr::MixMode, 12).Set(IntAttr::FillColor, 4).Box(640, 260, 960, 460);
    p.Set(IntAttr::MixMode, 3);
    // A viewing window clips a disc and a hatch; then back to the whole window.
    p.Viewing(250, 60, 40, 400).Set(IntAttr::FillColor, 10);
    p.Bare(Marker::BeginArea).FullArc({145, 230}, 295, 230, 145, 380).Bare(Marker::EndArea);
    p.Set(IntAttr::LineColor, 2).Set(RealAttr::LineWidth, 2).Line({{0, 0}, {1000, 800}});
    p.Viewing(0, 0, 1000, 800).Set(IntAttr::LineColor, 3).Line({{0, 800}, {1000, 0}});
    return p;
}

Picture Screen() {
    Picture p = Lines();
    // An image palette redefining 7 and 8 draws as sent on the screen too.
    p.Palette(7, {{255, 255, 0}, {0, 0, 96}});
    p.Set(IntAttr::FillColor, 8).Set(IntAttr::AreaEdges, 1).Set(IntAttr::BorderColor, 7).Box(880, 20, 980, 60);
    return p;
}

}  // namespace

std::vector<GalleryPicture> Gallery() {
    return {
        {"lines", Lines().recording(), false},
        {"areas", Areas().recording(), false},
        {"text", Texts().recording(), false},
        {"images_mix", ImagesAndMix().recording(), false},
        {"screen", Screen().recording(), true},
    };
}

}  // namespace rendertest
