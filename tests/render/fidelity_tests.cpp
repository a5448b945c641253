// The same picture from every output: the gallery and the corpus pictures,
// and pictures of what readers once drew their own way, drawn by each reader
// of our files (our SVG through rsvg-convert and through headless Chromium,
// our PDF through pdftocairo and pdftoppm, our EMF through emf2svg-conv and
// rsvg-convert,
// played by GDI's PlayEnhMetaFile under Wine, drawn by the office suite's
// drawing program and by Inkscape) and compared with the Cairo PNG. The
// metafile's readers also read the pictures of text with the EMF's text as
// outlines ("outlines-"), which none of them is allowed to draw their own way.
//
// Readers anti-alias edges (or do not) and place glyphs a little
// differently, so the comparison forgives one pixel: an inked pixel of either
// image matches when the other image has a pixel of nearly its colour within
// one pixel of it (a one-pixel dilation of the ink, colour by colour). On an
// edge, anti-aliasing mixes the colours on either side, so there a pixel
// also matches when it is a mixture of two colours the other image has within
// one pixel (the page counts as one of them), or when the other image has an
// edge pixel (not of the page colour) within one pixel that is a mixture of
// this pixel's colour and another near it. What is left unmatched is
// counted against the inked pixels of both images. The figures of every
// picture and reader are printed; a picture over its reader's tolerance
// fails, with the reader's image, the PNG and a diff image (red: only in the PNG,
// blue: only in the reader's) written to the test output folder.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>

#include <unistd.h>

#include "gallery.h"
#include "render_support.h"
#include "support/conversion.h"
#include "support/temp_dir.h"
#include "zplayers/emf.h"
#include "zrender/cairo_player.h"
#include "zrender/glyph_outlines.h"
#include "zrender/pdf_player.h"
#include "zrender/svg_player.h"

namespace {

using namespace rendertest;

// 600 pixels wide; ZARED_FIDELITY_WIDTH asks for another width.
int Width() {
    const char *asked = std::getenv("ZARED_FIDELITY_WIDTH");
    const int width = asked ? std::atoi(asked) : 0;
    return width >= 16 && width <= 4000 ? width : 600;
}
// Channel difference within which two pixels count as the same colour:
// anti-aliased edge pixels are mixtures and need some room.
constexpr int kColourTolerance = 80;

struct Figures {
    long inked = 0;      // pixels inked in either image
    long unmatched = 0;  // of those, without a match in the other image
    double Percent() const { return inked ? 100.0 * double(unmatched) / double(inked) : 0; }
};

// The colours of the pixels of `r` around (x, y), itself included.
struct Neighbours {
    uint32_t colours[9];
    int count = 0;
};
Neighbours Around(const zrender::Raster &r, int x, int y) {
    Neighbours n;
    for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx) {
            const int px = x + dx, py = y + dy;
            if (px >= 0 && py >= 0 && px < r.width && py < r.height) n.colours[n.count++] = r.At(px, py);
        }
    return n;
}

bool NearIn(const Neighbours &n, uint32_t colour) {
    return std::any_of(n.colours, n.colours + n.count,
                       [&](uint32_t c) { return ChannelDiff(c, colour) <= kColourTolerance; });
}

// A pixel with a neighbour of another shade: where anti-aliasing mixes. A
// hairline's faint pixels count too; the inside of a flat area does not.
constexpr int kEdgeContrast = 16;
bool OnEdge(const zrender::Raster &r, int x, int y) {
    const uint32_t colour = r.At(x, y);
    const Neighbours n = Around(r, x, y);
    return std::any_of(n.colours, n.colours + n.count,
                       [&](uint32_t c) { return ChannelDiff(c, colour) > kEdgeContrast; });
}

// `c` is nearly a mixture of `u` and `v`, as an anti-aliased edge between
// them draws it.
bool MixtureOf(uint32_t c, uint32_t u, uint32_t v) {
    double along = 0, length = 0;
    for (int shift = 0; shift <= 16; shift += 8) {
        const double cu = double((c >> shift) & 0xFF) - double((u >> shift) & 0xFF);
        const double vu = double((v >> shift) & 0xFF) - double((u >> shift) & 0xFF);
        along += cu * vu;
        length += vu * vu;
    }
    const double t = length > 0 ? std::clamp(along / length, 0.0, 1.0) : 0.0;
    for (int shift = 0; shift <= 16; shift += 8) {
        const double cu = double((c >> shift) & 0xFF), uu = double((u >> shift) & 0xFF),
                     vv = double((v >> shift) & 0xFF);
        if (std::abs(cu - (uu + t * (vv - uu))) > kColourTolerance) return false;
    }
    return true;
}

// Some two of `colours` and the page mix to `c`.
bool MixtureOfAny(uint32_t c, const Neighbours &n, uint32_t page) {
    for (int i = 0; i < n.count; ++i) {
        if (MixtureOf(c, n.colours[i], page)) return true;
        for (int j = i + 1; j < n.count; ++j)
            if (MixtureOf(c, n.colours[i], n.colours[j])) return true;
    }
    return false;
}

// The inked pixel (x, y) of `mine` has its match in `other`.
bool Matched(const zrender::Raster &mine, const zrender::Raster &other, int x, int y, uint32_t page) {
    const uint32_t colour = mine.At(x, y);
    const Neighbours theirs = Around(other, x, y);
    if (NearIn(theirs, colour)) return true;
    if (OnEdge(mine, x, y) && MixtureOfAny(colour, theirs, page)) return true;
    // The other image anti-aliased the edge that this one drew sharp.
    const Neighbours ours = Around(mine, x, y);
    for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx) {
            const int px = x + dx, py = y + dy;
            if (px < 0 || py < 0 || px >= other.width || py >= other.height || !OnEdge(other, px, py)) continue;
            const uint32_t blend = other.At(px, py);
            if (ChannelDiff(blend, page) <= kEdgeContrast) continue;  // the page itself mixes nothing
            if (MixtureOf(blend, colour, page)) return true;
            for (int i = 0; i < ours.count; ++i)
                if (MixtureOf(blend, colour, ours.colours[i])) return true;
        }
    return false;
}

Figures CompareInk(const zrender::Raster &reference, const zrender::Raster &read, uint32_t page, zrender::Raster *diff) {
    Figures f;
    if (diff) *diff = reference;
    for (int y = 0; y < reference.height; ++y)
        for (int x = 0; x < reference.width; ++x) {
            const uint32_t a = reference.At(x, y), b = read.At(x, y);
            const bool inkA = ChannelDiff(a, page) > kColourTolerance, inkB = ChannelDiff(b, page) > kColourTolerance;
            uint32_t mark = 0xFFFFFFFF;
            if (inkA || inkB) {
                ++f.inked;
                const bool lost = inkA && !Matched(reference, read, x, y, page),
                           extra = inkB && !Matched(read, reference, x, y, page);
                if (lost || extra) ++f.unmatched;
                mark = lost ? kRed : extra ? kBlue : 0xFFD0D0D0;
            }
            if (diff) diff->pixels[size_t(y) * size_t(reference.width) + size_t(x)] = mark;
        }
    return f;
}

// The comparison forgives anti-aliasing and nothing more: a table of a
// reference (a red bar on white, anti-aliased on its long sides) against
// what a reader might draw.
TEST(FidelityMetric, ForgivesAntiAliasingButNotMisplacedOrMiscolouredInk) {
    constexpr uint32_t kPink = 0xFFFF8080, kGrey = 0xFF808080;
    const auto page = [] {
        zrender::Raster r;
        r.width = 40;
        r.height = 20;
        r.pixels.assign(800, kWhite);
        return r;
    };
    const auto bar = [&](int x0, int x1, uint32_t colour, uint32_t edge) {
        zrender::Raster r = page();
        for (int y = 2; y < 18; ++y) {
            for (int x = x0; x < x1; ++x) r.pixels[size_t(y) * 40 + size_t(x)] = colour;
            if (edge != kWhite) r.pixels[size_t(y) * 40 + size_t(x0 - 1)] = r.pixels[size_t(y) * 40 + size_t(x1)] = edge;
        }
        return r;
    };
    const zrender::Raster wide = bar(10, 20, kRed, kPink), thin = bar(10, 11, kRed, kWhite);
    const struct {
        const char *what;
        const zrender::Raster &reference;
        zrender::Raster read;
        bool matches;
    } cases[] = {
        {"the bar drawn sharp", wide, bar(10, 20, kRed, kWhite), true},
        {"a sharp line blurred over two pixels", thin, bar(10, 12, kPink, kWhite), true},
        {"a faint hairline drawn a pixel wide", bar(10, 11, 0xFFFFD8D8, kWhite), bar(10, 11, kRed, kWhite), true},
        {"the bar drawn sharp two pixels off", bar(10, 20, kRed, kWhite), bar(12, 22, kRed, kWhite), false},
        {"a thin pale line in place of the bar", wide, bar(10, 11, kPink, kPink), false},
        {"the bar moved by three pixels", wide, bar(13, 23, kRed, kPink), false},
        {"the bar in another colour", wide, bar(10, 20, kGrey, kWhite), false},
        {"the bar missing", wide, page(), false},
    };
    for (const auto &c : cases) {
        const Figures f = CompareInk(c.reference, c.read, kWhite, nullptr);
        EXPECT_EQ(f.unmatched == 0, c.matches) << c.what << ": " << f.unmatched << " of " << f.inked;
        if (!c.matches) {
            EXPECT_GT(f.Percent(), 10) << c.what;
        }
    }
}

struct Subject {
    std::string name;
    qzgdi::Recording recording;
    bool screenLook = false;
    size_t dotRunsAsPolygons = qzgdi::EmfOptions{}.dotRunsAsPolygons;
    bool textAsOutlines = false;  // the EMF's text as the glyphs' outlines
};

// Pictures of what readers once drew their own way.
std::vector<qzgdi::Rgb> BaseColours() {
    std::vector<qzgdi::Rgb> colours;
    for (int i = 0; i <= 80; ++i) {
        const auto c = qzgdi::style::BasePaletteColor(i);
        colours.push_back({c.red, c.green, c.blue});
    }
    return colours;
}

Picture StartFidelity(qzgdi::Rect window) {
    Picture p(window);
    p.Palette(0, BaseColours());
    p.Fonts({"Swiss:Helvetica", "Roman:Tms Rmn"});
    return p;
}

// Titles with the shears of real pictures: a slight one, a steep one and a
// backward one, in both families.
Picture ShearedTitles() {
    Picture p = StartFidelity({0, 0, 1000, 500});
    p.Set(IntAttr::TextColor, 7).Set(RealAttr::CharHeight, 50);
    const struct {
        double shear, y;
        int32_t font;
        const char *text;
    } titles[] = {{0.121, 420, 1, "Quarterly Results 1987"}, {1.67, 300, 1, "Steep shear"},
                  {-0.34, 180, 2, "Backward Title"},          {0.121, 60, 2, "Regional Totals"}};
    for (const auto &t : titles) p.Set(IntAttr::SelectFont, t.font).Set(RealAttr::CharShear, t.shear).Text({60, t.y}, t.text);
    p.Set(RealAttr::CharShear, 0.3).Angle(-10, 0, 0, 10).Text({960, 40}, "Climbing");
    return p;
}

// Dimension lines of width 0: level, upright and slanting, grey and black,
// with their arrow heads, and a hairline box.
Picture Hairlines() {
    Picture p = StartFidelity({0, 0, 1000, 600});
    p.Set(RealAttr::LineWidth, 0);
    for (int i = 0; i < 6; ++i) {
        p.Set(IntAttr::LineColor, i % 2 ? 7 : 15);
        const double y = 60 + 90.0 * i;
        p.Line({{50, y}, {600, y}});
        p.Line({{50, y - 10}, {50, y + 10}}).Line({{600, y - 10}, {600, y + 10}});
        p.Line({{50, y}, {70, y + 6}, {70, y - 6}, {50, y}});
    }
    p.Set(IntAttr::LineColor, 7).Line({{650, 40}, {950, 560}}).Line({{650, 560}, {950, 40}});
    p.Line({{700, 300}, {900, 320}, {700, 340}});
    p.Set(IntAttr::AreaEdges, 1).Set(IntAttr::BorderColor, 7).Set(RealAttr::BorderWidth, 0).Set(IntAttr::FillStyle, 4);
    p.Box(620, 20, 980, 580);
    return p;
}

// A float picture of a small, fractional frame, 4:1.
Picture FractionalFrame() {
    Picture p = StartFidelity({-1, -1.5, 11, 1.5});
    p.Add(qzgdi::rec::SetPictureFrame{{-1, -1.5, 11, 1.5}});
    p.Set(IntAttr::AreaEdges, 1).Set(IntAttr::BorderColor, 7).Set(RealAttr::BorderWidth, 1);
    const int32_t colours[] = {1, 2, 4, 6, 10};
    for (int i = 0; i < 5; ++i) p.Set(IntAttr::FillColor, colours[i]).Box(-0.5 + 2.2 * i, -1.2, 1.2 + 2.2 * i, 0.2 + 0.25 * i);
    p.Set(IntAttr::LineColor, 7).Set(RealAttr::LineWidth, 1).Line({{-1, 0.5}, {3, 1.4}, {7, 0.9}, {11, 1.45}});
    p.Set(IntAttr::TextColor, 7).Set(RealAttr::CharHeight, 0.4).Text({0, 1}, "Frame -1 -1.5 11 1.5");
    return p;
}

// A chart drawn in GDDM's default colour (index 0) on a black page: title,
// axes, legend text, an arrow and a wall.
Picture DefaultColourOnBlack() {
    Picture p = StartFidelity({0, 0, 1000, 750});
    p.Set(IntAttr::TextColor, 0).Set(RealAttr::CharHeight, 40).Text({250, 680}, "Sales by Region");
    p.Set(IntAttr::LineColor, 0).Set(RealAttr::LineWidth, 2).Line({{100, 100}, {100, 600}}).Line({{100, 100}, {900, 100}});
    for (int i = 1; i <= 4; ++i) p.Line({{90, 100 + 120.0 * i}, {100, 100 + 120.0 * i}});
    p.Set(IntAttr::AreaEdges, 1).Set(IntAttr::BorderColor, 0).Set(RealAttr::BorderWidth, 1);
    const int32_t colours[] = {2, 4, 6};
    for (int i = 0; i < 3; ++i) p.Set(IntAttr::FillColor, colours[i]).Box(180 + 220.0 * i, 100, 320 + 220.0 * i, 250 + 110.0 * i);
    p.Set(IntAttr::FillColor, 0).Area({{{850, 100}, {880, 130}, {880, 560}, {850, 530}}});  // the wall
    p.Set(IntAttr::TextColor, 0).Set(RealAttr::CharHeight, 20).Text({700, 620}, "North  South  West");
    p.Line({{600, 560}, {700, 610}}).Line({{690, 590}, {700, 610}, {678, 608}});  // an arrow
    return p;
}

// Thick hatches in small areas with slanting edges: the swatches of a pie
// chart's legend, and a slice.
Picture ThickHatchInSmallAreas() {
    Picture p = StartFidelity({0, 0, 1000, 750});
    p.Set(IntAttr::AreaEdges, 1).Set(IntAttr::BorderColor, 7).Set(RealAttr::BorderWidth, 1).Set(IntAttr::FillStyle, 3);
    const int32_t hatches[] = {-13, -14, 3, 4, 1, 2};
    for (int i = 0; i < 6; ++i) {
        const double x = 60 + 150.0 * i;
        p.Set(IntAttr::FillColor, 1 + i % 3).Set(IntAttr::FillHatch, hatches[i]);
        p.Area({{{x, 600}, {x + 70, 600}, {x + 50, 690}}});
        p.Area({{{x, 420}, {x + 110, 450}, {x + 90, 560}, {x + 10, 520}}});
    }
    p.Set(IntAttr::FillColor, 2).Set(IntAttr::FillHatch, -13);
    std::vector<DlPoint> slice = {{500, 200}};
    for (int k = 0; k <= 20; ++k) {
        const double t = (20 + 70 * k / 20.0) * 3.14159265358979 / 180;
        slice.push_back({500 + 300 * std::cos(t), 200 + 180 * std::sin(t)});
    }
    p.Area({slice});
    p.Set(IntAttr::FillColor, 4).Set(IntAttr::FillHatch, -14).Area({{{60, 40}, {380, 60}, {200, 330}}});
    return p;
}

// Underpaint over and beneath overpaint, in boxes, a line and text.
Picture Underpaint() {
    Picture p = StartFidelity({0, 0, 1000, 750});
    p.Set(IntAttr::AreaEdges, 0).Set(IntAttr::FillColor, 2).Box(100, 100, 500, 500);
    p.Set(IntAttr::MixMode, 12).Set(IntAttr::FillColor, 4).Box(300, 300, 800, 650);
    p.Set(IntAttr::FillColor, 1).Box(200, 200, 650, 400);
    p.Set(IntAttr::LineColor, 6).Set(RealAttr::LineWidth, 6).Line({{50, 50}, {950, 700}});
    p.Set(IntAttr::TextColor, 7).Set(RealAttr::CharHeight, 50).Text({120, 560}, "Beneath");
    p.Set(IntAttr::MixMode, 3).Set(IntAttr::FillColor, 10).Box(700, 100, 900, 250);
    return p;
}

// Fitted and squeezed text of real pictures: titles stretched into their
// boxes, axis labels squeezed, in both families, level and climbing.
Picture FittedText() {
    Picture p = StartFidelity({0, 0, 1000, 750});
    p.Set(IntAttr::TextColor, 7);
    p.Fitted(700, 60, {60, 640}, "Annual Report");
    p.Set(IntAttr::SelectFont, 2).Fitted(880, 40, {60, 540}, "Revenue by Division");
    p.Set(IntAttr::SelectFont, 1).Set(IntAttr::TextColor, 1).Fitted(150, 36, {60, 440}, "Squeezed label text");
    p.Set(IntAttr::SelectFont, 2).Set(IntAttr::TextColor, 4).Fitted(260, 30, {60, 360}, "North Eastern Region Totals");
    p.Set(IntAttr::TextColor, 7).Fitted(420, 50, {500, 440}, "Wide");
    p.Set(IntAttr::SelectFont, 1).Angle(-10, 0, 0, 10).Fitted(300, 30, {900, 40}, "Climbing squeezed values");
    p.Angle(0, 10, 10, 0).Fitted(500, 40, {60, 200}, "Stretched legend");
    return p;
}

// A bilevel image 100 pixels wide over 600 of the window's 1000 units: 3.6
// times its size at 600 pixels, where PDF readers smooth what is drawn less
// than 4 times its size.
Picture SmallUpscaledImage() {
    Picture p = StartFidelity({0, 0, 1000, 750});
    constexpr int kWide = 100, kHigh = 75, kRow = (kWide + 31) / 32 * 4;
    std::vector<uint8_t> bits(size_t(kRow) * kHigh, 0);
    for (int y = 0; y < kHigh; ++y)
        for (int x = 0; x < kWide; ++x) {
            const bool on = ((x / 4 + y / 3) % 3 == 0) || (x * x + y * y) % 97 < 20 || x == 60 || y == 40;
            if (on) bits[size_t(y) * kRow + size_t(x / 8)] |= uint8_t(0x80 >> (x % 8));
        }
    p.Palette(0, {{255, 255, 255}, {0, 0, 0}});
    p.Image({200, 650, 800, 200}, kWide, kHigh, -1, bits);
    return p;
}

std::vector<Subject> Subjects() {
    std::vector<Subject> subjects;
    const struct {
        const char *name;
        Picture picture;
        bool screenLook;
    } measured[] = {
        {"sheared_title", ShearedTitles(), false},   {"hairline", Hairlines(), false},
        {"fractional_frame", FractionalFrame(), false}, {"black_page", DefaultColourOnBlack(), true},
        {"thick_hatch", ThickHatchInSmallAreas(), false}, {"underpaint", Underpaint(), false},
        {"small_image", SmallUpscaledImage(), false},     {"fitted_text", FittedText(), false},
    };
    for (const auto &m : measured) {
        qzgdi::Recording begun{qzgdi::rec::BeginPicture{}};
        begun.Append(m.picture.recording().records());
        subjects.push_back({m.name, std::move(begun), m.screenLook});
    }
    for (GalleryPicture &g : Gallery()) {
        // The metafile player wants a picture begun, as the filter begins it.
        qzgdi::Recording begun{qzgdi::rec::BeginPicture{}};
        begun.Append(g.recording.records());
        subjects.push_back({g.name, std::move(begun), g.screenLook});
    }
    const std::filesystem::path corpus = std::filesystem::path(ZARED_SOURCE_DIR) / "tests/corpus";
    std::vector<std::filesystem::path> files;
    for (const auto &entry : std::filesystem::directory_iterator(corpus))
        if (entry.path().extension() == ".gdf") files.push_back(entry.path());
    std::sort(files.begin(), files.end());
    for (const auto &path : files) {
        zt::Conversion c = zt::ConvertFile(path.string());
        subjects.push_back({"corpus-" + path.stem().string(), std::move(c.recording), false});
    }
    return subjects;
}

qzgdi::EmfOptions EmfOptionsFor(const Subject &s) {
    qzgdi::EmfOptions options;
    options.paperLook = !s.screenLook;
    options.dotRunsAsPolygons = s.dotRunsAsPolygons;
    if (s.textAsOutlines) options.textOutlines = zrender::GlyphOutlineOf;
    return options;
}

// The pictures with dot shadings, every shading drawn row by row in the
// metafile (as the shadings of a picture past its budget of runs are).
std::vector<Subject> DotRowSubjects() {
    std::vector<Subject> rows;
    for (Subject &s : Subjects()) {
        const std::vector<uint8_t> asRuns = qzgdi::PlayEmf(s.recording, EmfOptionsFor(s));
        s.dotRunsAsPolygons = 0;
        if (qzgdi::PlayEmf(s.recording, EmfOptionsFor(s)) == asRuns) continue;
        s.name = "rows-" + s.name;
        rows.push_back(std::move(s));
    }
    return rows;
}

// The pictures of text again, their EMF's text as outlines: for the
// metafile's readers, each of which then draws them as GDI does.
std::vector<Subject> WithTextAsOutlines() {
    std::vector<Subject> subjects = Subjects();
    const std::string texts[] = {"fitted_text", "sheared_title", "text", "corpus-text"};
    const size_t count = subjects.size();
    for (size_t i = 0; i < count; ++i) {
        if (std::find(std::begin(texts), std::end(texts), subjects[i].name) == std::end(texts)) continue;
        Subject outlined{"outlines-" + subjects[i].name, subjects[i].recording, subjects[i].screenLook};
        outlined.textAsOutlines = true;
        subjects.push_back(std::move(outlined));
    }
    return subjects;
}

zrender::RenderOptions OptionsFor(const Subject &s) {
    zrender::RenderOptions options;
    options.width = Width();
    if (s.screenLook) options.background = {0, 0, 0};
    return options;
}

// The metafile the filter hands its hosts, written beside the other test
// outputs; gives the file's name without its extension.
std::string WriteEmf(const Subject &s) {
    const std::string base = OutputDir() + "/fidelity-" + s.name;
    WriteFile(base + ".emf", qzgdi::PlayEmf(s.recording, EmfOptionsFor(s)));
    return base;
}

// The EMF read by emf2svg-conv, its SVG rasterised by rsvg-convert.
zrender::Raster ReadEmfThroughSvg(const Subject &s, int width, int height) {
    const std::string base = WriteEmf(s);
    const std::string cmd = "emf2svg-conv -i '" + base + ".emf' -o '" + base + ".emf.svg' > /dev/null 2>&1";
    if (std::system(cmd.c_str()) != 0) return {};
    return RasteriseSvg(zt::ReadBytes(base + ".emf.svg"), width, height, "fidelity-" + s.name + ".emf");
}

zrender::Raster ReadSvg(const Subject &s, int width, int height) {
    const zrender::RenderOutput svg = zrender::RenderSvg(s.recording, OptionsFor(s));
    if (!svg.ok()) return {};
    return RasteriseSvg(svg.bytes, width, height, "fidelity-" + s.name);
}

// Our PDF read by poppler's two renderers: pdftocairo (Cairo, as viewers
// built on it draw) and pdftoppm (its own rasteriser), at the PNG's size.
zrender::Raster ReadPdfWith(const std::string &tool, const Subject &s, int width, int height) {
    const zrender::RenderOutput pdf = zrender::RenderPdf(s.recording, OptionsFor(s));
    if (!pdf.ok()) return {};
    const std::string base = OutputDir() + "/fidelity-" + s.name + "." + tool;
    WriteFile(base + ".pdf", pdf.bytes);
    const std::string cmd = tool + " -png -singlefile -scale-to-x " + std::to_string(width) + " -scale-to-y " +
                            std::to_string(height) + " '" + base + ".pdf' '" + base + "' > /dev/null 2>&1";
    if (std::system(cmd.c_str()) != 0) return {};
    return ReadPngFile(base + ".png");
}

// Headless Chromium's screenshot of the SVG document, at its own size.
zrender::Raster ReadSvgInChromium(const Subject &s, int width, int height) {
    const zrender::RenderOutput svg = zrender::RenderSvg(s.recording, OptionsFor(s));
    if (!svg.ok()) return {};
    const std::string base = OutputDir() + "/fidelity-" + s.name + ".chromium";
    WriteFile(base + ".svg", svg.bytes);
    // The browser's sandbox cannot start as root (CI containers); the
    // document is our own output.
    const std::string sandbox = geteuid() == 0 ? " --no-sandbox" : "";
    const std::string cmd = "chromium --headless=new --disable-gpu --hide-scrollbars --force-device-scale-factor=1" +
                            sandbox + " --window-size=" + std::to_string(width) + "," + std::to_string(height) +
                            " --screenshot='" + base + ".png' 'file://" + base + ".svg' > /dev/null 2>&1";
    if (std::system(cmd.c_str()) != 0) return {};
    return ReadPngFile(base + ".png");
}

// The Windows program that plays metafiles into DIB sections
// (tests/windows/emf_player), named by the ctest fidelity_emf_under_wine once
// the Windows build is there.
std::string WineEmfPlayer() {
    const char *player = std::getenv("ZARED_WINE_EMF_PLAYER");
    return player && std::filesystem::exists(player) ? player : "";
}

// Every picture's EMF read by one run of a player that takes a list of
// "width, height, metafile, PNG" lines (tests/windows/emf_player,
// office_emf_player.py), at the size of the Cairo PNG. `drive` goes before
// every path; `command` runs the player on the list file.
std::vector<zrender::Raster> ReadEmfsInOneRun(const std::vector<Subject> &subjects,
                                              const std::vector<zrender::Raster> &pngs, const std::string &reader,
                                              const std::string &drive,
                                              const std::function<int(const std::string &)> &command) {
    const zt::TempDir work("zared-fidelity-" + reader);
    std::string list;
    std::vector<std::string> outputs, lines;
    for (size_t i = 0; i < subjects.size(); ++i) {
        const std::string base = WriteEmf(subjects[i]);
        outputs.push_back(base + "." + reader + ".png");
        std::filesystem::remove(outputs.back());
        lines.push_back(std::to_string(pngs[i].width) + "\t" + std::to_string(pngs[i].height) + "\t" + drive + base +
                        ".emf\t" + drive + outputs.back() + "\n");
        list += lines.back();
    }
    const int status = command(work.Write("pictures.txt", list));
    EXPECT_EQ(status, 0) << "the " << reader << " player failed";
    std::vector<zrender::Raster> read;
    for (const std::string &output : outputs)
        read.push_back(std::filesystem::exists(output) ? ReadPngFile(output) : zrender::Raster{});
    // A reader now and then writes a picture without anything on it (the
    // office's export, seen once in many runs): those are read once more.
    std::string again;
    std::vector<size_t> retried;
    const auto blank = [](const zrender::Raster &r) {
        return r.pixels.empty() || std::all_of(r.pixels.begin(), r.pixels.end(), [&](uint32_t p) { return p == r.pixels[0]; });
    };
    for (size_t i = 0; i < read.size(); ++i) {
        if (!blank(read[i]) || blank(pngs[i])) continue;
        again += lines[i];
        retried.push_back(i);
    }
    if (!retried.empty() && command(work.Write("again.txt", again)) == 0)
        for (size_t i : retried)
            if (std::filesystem::exists(outputs[i])) read[i] = ReadPngFile(outputs[i]);
    return read;
}

// GDI's PlayEnhMetaFile under Wine, in a Wine prefix of its own (made for
// the run, removed after it).
std::vector<zrender::Raster> PlayEmfsUnderWine(const std::vector<Subject> &subjects,
                                               const std::vector<zrender::Raster> &pngs) {
    const zt::TempDir prefix("zared-wine-prefix");
    const std::string environment =
        "WINEPREFIX='" + prefix.Path() + "' WINEARCH=win32 WINEDEBUG=-all WINEDLLOVERRIDES='mscoree=;mshtml='";
    // Under Wine the Linux root is drive Z:.
    return ReadEmfsInOneRun(subjects, pngs, "wine", "Z:", [&](const std::string &list) {
        const int status = std::system((environment + " wine '" + WineEmfPlayer() + "' 'Z:" + list + "' 2>&1").c_str());
        // Only the Wine server of this prefix is ended.
        (void)std::system((environment + " wineserver -k > /dev/null 2>&1").c_str());
        return status;
    });
}

// The office suite's drawing program, headless, through its scripting bridge
// with the system's Python.
constexpr const char *kSystemPython = "/usr/bin/python3";
bool HaveOfficeBridge() {
    return HaveTool("soffice") &&
           std::system((std::string(kSystemPython) + " -c 'import uno' > /dev/null 2>&1").c_str()) == 0;
}
std::vector<zrender::Raster> ReadEmfsInOffice(const std::vector<Subject> &subjects,
                                              const std::vector<zrender::Raster> &pngs) {
    return ReadEmfsInOneRun(subjects, pngs, "office", "", [](const std::string &list) {
        const std::string script = std::string(ZARED_SOURCE_DIR) + "/tests/render/office_emf_player.py";
        return std::system((std::string(kSystemPython) + " '" + script + "' '" + list + "' 2>&1").c_str());
    });
}

// Inkscape's import of the EMF, exported at the PNG's size, with a profile
// folder of its own.
zrender::Raster ReadEmfInInkscape(const Subject &s, int width, int height) {
    const std::string base = WriteEmf(s);
    const zt::TempDir profile("zared-inkscape-profile");
    std::filesystem::remove(base + ".inkscape.png");
    const std::string cmd = "INKSCAPE_PROFILE_DIR='" + profile.Path() + "' inkscape --export-type=png --export-width=" +
                            std::to_string(width) + " --export-height=" + std::to_string(height) +
                            " --export-filename='" + base + ".inkscape.png' '" + base + ".emf' > /dev/null 2>&1";
    if (std::system(cmd.c_str()) != 0) return {};
    return ReadPngFile(base + ".inkscape.png");
}

struct Reader {
    std::string name;
    std::vector<std::string> tools;
    double tolerancePercent;
    std::function<zrender::Raster(const Subject &, int, int)> read;
    // Pictures where the reader itself is at fault, with the allowance that
    // keeps anything else from hiding behind the fault.
    std::map<std::string, double> readerFaults = {};
    // Readers that are best started once read every picture at once instead.
    std::function<std::vector<zrender::Raster>(const std::vector<Subject> &, const std::vector<zrender::Raster> &)>
        readAll = {};
};

void CompareReader(const Reader &reader, const std::function<std::vector<Subject>()> &subjectsOf = Subjects) {
    for (const std::string &tool : reader.tools)
        if (!HaveTool(tool)) GTEST_SKIP() << tool << " not installed";
    const std::vector<Subject> subjects = subjectsOf();
    ASSERT_FALSE(subjects.empty());
    std::vector<zrender::Raster> pngs;
    for (const Subject &s : subjects) {
        pngs.push_back(zrender::RenderRaster(s.recording, OptionsFor(s)));
        ASSERT_GT(pngs.back().width, 0) << s.name;
    }
    std::vector<zrender::Raster> readAll;
    if (reader.readAll) readAll = reader.readAll(subjects, pngs);
    for (size_t i = 0; i < subjects.size(); ++i) {
        const Subject &s = subjects[i];
        const zrender::Raster &png = pngs[i];
        const zrender::Raster read = reader.readAll ? readAll.at(i) : reader.read(s, png.width, png.height);
        ASSERT_EQ(read.width, png.width) << reader.name << " could not read " << s.name;
        ASSERT_EQ(read.height, png.height) << reader.name << " could not read " << s.name;
        const uint32_t page = s.screenLook ? kBlack : kWhite;
        zrender::Raster diff;
        const Figures f = CompareInk(png, read, page, &diff);
        std::printf("fidelity %-10s %-24s %6.2f %% of %ld inked pixels unmatched\n", reader.name.c_str(),
                    s.name.c_str(), f.Percent(), f.inked);
        // ZARED_FIDELITY_IMAGES=1 writes the images of every picture, to look at.
        // A picture drawn row by row has the faults of the picture.
        const bool rows = s.name.rfind("rows-", 0) == 0;
        const auto fault = reader.readerFaults.find(rows ? s.name.substr(5) : s.name);
        const double tolerance = fault != reader.readerFaults.end() ? fault->second : reader.tolerancePercent;
        if (f.Percent() > tolerance || std::getenv("ZARED_FIDELITY_IMAGES")) {
            const std::string base = OutputDir() + "/fidelity-" + s.name + "." + reader.name;
            WritePng(read, base + ".read.png");
            WritePng(png, base + ".expected.png");
            WritePng(diff, base + ".diff.png");
        }
        EXPECT_LE(f.Percent(), tolerance)
            << s.name << " read by " << reader.name << "; images written beside " << OutputDir();
    }
}

// Tolerances: beyond the forgiven pixel, readers place glyphs at their own
// sub-pixel positions and anti-alias their edges differently; text-heavy
// pictures at 600 pixels keep up to about 5 % of their inked pixels apart
// that way. Everything else matches to well under 1 %.
TEST(Fidelity, SvgThroughRsvgMatchesThePng) { CompareReader({"svg-rsvg", {"rsvg-convert"}, 6, ReadSvg}); }

TEST(Fidelity, SvgInChromiumMatchesThePng) {
    CompareReader({"svg-chromium", {"chromium"}, 6, ReadSvgInChromium});
}

// Our PDF places its glyphs as the PNG does (the same faces, embedded, at
// the advances the text was measured with): every picture, text among
// them, is within 1 % in both of poppler's renderers.
TEST(Fidelity, PdfThroughPdftocairoMatchesThePng) {
    CompareReader({"pdf-pdftocairo", {"pdftocairo"}, 1,
                   [](const Subject &s, int w, int h) { return ReadPdfWith("pdftocairo", s, w, h); }});
}

TEST(Fidelity, PdfThroughPdftoppmMatchesThePng) {
    CompareReader({"pdf-pdftoppm", {"pdftoppm"}, 1,
                   [](const Subject &s, int w, int h) { return ReadPdfWith("pdftoppm", s, w, h); }});
}

TEST(Fidelity, EmfThroughEmf2svgMatchesThePng) {
    // emf2svg-conv ignores EMR_EXTTEXTOUTW's advances (dx) and the font's
    // width (lfWidth: narrow and fitted text), clips rotated text in the
    // text's own rotated frame, shifts rotated text off its baseline and
    // leaves out the opaque text cell; it ignores SetROP2 (OR and XOR mix)
    // and draws sheared text upright (the shear of the text's world
    // transform). Text as outlines it draws as GDI does.
    CompareReader({"emf-emf2svg",
                   {"emf2svg-conv", "rsvg-convert"},
                   3,
                   ReadEmfThroughSvg,
                   {{"text", 35}, {"corpus-text", 35}, {"images_mix", 10}, {"sheared_title", 16}, {"fitted_text", 10}}},
                  WithTextAsOutlines);
}

Reader WineGdi() {
    // Under Wine, Arial, Times New Roman and Courier New are the Liberation
    // faces, whose average character width (OS/2 xAvgCharWidth, what GDI
    // divides EMR_EXTCREATEFONTINDIRECTW's lfWidth by) is a third larger than
    // the Windows faces': narrow and fitted text come out less stretched
    // than on Windows. images_mix: OR on paper has no binary raster
    // operation (SETROP2) of its effect; our file draws it as overpaint.
    return {"emf-wine",
            {"wine", "wineserver"},
            3,
            {},
            {{"text", 6}, {"corpus-text", 6}, {"images_mix", 7}},
            PlayEmfsUnderWine};
}

Reader OfficeDrawing() {
    // The office scales EMR_EXTTEXTOUTW's reference point and advances by
    // the world transform (EMR_SETWORLDTRANSFORM) but draws the glyphs at
    // the font's own width: stretched text is spaced out, squeezed text
    // overlaps. It draws the whole picture 0.19 % smaller than the header's
    // frame at every size (the last pixel row and column at 600 pixels stay
    // unpainted, which a dark page shows); no change of frame or bounds
    // moves that without moving GDI's mapping too; at 1800 pixels the
    // shortfall is 3 pixels at the far side and most pictures fail there.
    // It turns sheared text by the angle of its shear instead of slanting
    // it (the shear of the text's world transform). images_mix as under Wine.
    // Text as outlines it draws as GDI does.
    return {"emf-office",
            {},
            3,
            {},
            {{"text", 10}, {"corpus-text", 8}, {"screen", 8}, {"images_mix", 7}, {"sheared_title", 80}, {"fitted_text", 46}},
            ReadEmfsInOffice};
}

Reader Inkscape() {
    // Inkscape ignores EMR_EXTTEXTOUTW's advances (dx) and the world
    // transform of text (EMR_SETWORLDTRANSFORM; lfWidth too): proportional
    // text takes its own length, narrow, fitted and squeezed text its
    // natural width, sheared text upright. It draws a cosmetic pen (a
    // hairline) one logical unit wide, 1/1200 inch, a faint line at these
    // sizes (lines, screen). images_mix as under Wine. Text as outlines it
    // draws as GDI does.
    return {"emf-inkscape",
            {"inkscape"},
            3,
            ReadEmfInInkscape,
            {{"text", 14},
             {"corpus-text", 9},
             {"images_mix", 7},
             {"sheared_title", 32},
             {"fitted_text", 62},
             {"hairline", 27},
             {"lines", 5},
             {"screen", 5}}};
}

constexpr const char *kNoWinePlayer = "run by the ctest fidelity_emf_under_wine, after the Windows build (MinGW-w64 and "
                                      "Wine, scripts/install-deps.sh) has made emf_player.exe";

TEST(Fidelity, EmfUnderWineGdiMatchesThePng) {
    if (WineEmfPlayer().empty()) GTEST_SKIP() << kNoWinePlayer;
    CompareReader(WineGdi(), WithTextAsOutlines);
}

TEST(Fidelity, EmfInTheOfficeDrawingProgramMatchesThePng) {
    if (!HaveOfficeBridge()) GTEST_SKIP() << "soffice or its Python bridge (python3-uno) not installed";
    CompareReader(OfficeDrawing(), WithTextAsOutlines);
}

TEST(Fidelity, EmfInInkscapeMatchesThePng) { CompareReader(Inkscape(), WithTextAsOutlines); }

// Dot shadings drawn row by row, as past a picture's budget of runs: the
// same dots in the readers that draw a pen's own dashes (emf2svg-conv draws
// them solid, and is not asked).
TEST(Fidelity, EmfDotRowsUnderWineGdiMatchThePng) {
    if (WineEmfPlayer().empty()) GTEST_SKIP() << kNoWinePlayer;
    CompareReader(WineGdi(), DotRowSubjects);
}

TEST(Fidelity, EmfDotRowsInTheOfficeDrawingProgramMatchThePng) {
    if (!HaveOfficeBridge()) GTEST_SKIP() << "soffice or its Python bridge (python3-uno) not installed";
    CompareReader(OfficeDrawing(), DotRowSubjects);
}

TEST(Fidelity, EmfDotRowsInInkscapeMatchThePng) { CompareReader(Inkscape(), DotRowSubjects); }

}  // namespace
