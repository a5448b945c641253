#include "corpus/pictures.h"

#include <cmath>
#include <numbers>

namespace corpus {
namespace {

using zt::ByteString;
using zt::GdfWriter;
using zt::Join;

ByteString Ebcdic(const std::string &text) { return GdfWriter::ToEbcdic(text); }

ByteString Bytes16(int v) { return GdfWriter::Int16(v); }

// Integer pictures: window 0..1000 x 0..750.
GdfWriter IntegerPicture() {
    GdfWriter gdf;
    gdf.Header(0, 0, 1000, 750);
    return gdf;
}

Picture Lines() {
    GdfWriter gdf = IntegerPicture();
    // Seven colours, one horizontal line each, with widths 1 to 7.
    for (int c = 1; c <= 7; ++c) {
        const double y = 700 - c * 40;
        gdf.Order(0x0A, {uint8_t(c)});
        gdf.Order(0x19, {uint8_t(c)});
        gdf.Order(0xC1, gdf.Points({{50, y}, {450, y}}));
    }
    // Every line type, from a current position.
    gdf.Order(0x19, {1});
    gdf.Order(0x0A, {7});
    for (int t = 0; t <= 8; ++t) {
        const double y = 700 - t * 35;
        gdf.Order(0x18, {uint8_t(t)});
        gdf.Order(0x21, gdf.Point(550, y));
        gdf.Order(0x81, gdf.Points({{750, y}, {950, y - 20}}));
    }
    gdf.Order(0x18, {0});
    // Extended colours and a fractional (thinnest) width.
    gdf.Order(0x11, {0x02, 0x80});
    for (int l = 9; l <= 16; ++l) {
        gdf.Order(0x26, {0x00, uint8_t(l)});
        const double x = 50 + (l - 9) * 55;
        gdf.Order(0xC1, gdf.Points({{x, 50}, {x + 40, 300}}));
    }
    gdf.Order(0x26, {0xFF, 0x07});
    gdf.Order(0x19, {2});
    gdf.Order(0xC1, gdf.Points({{520, 60}, {980, 60}, {980, 340}, {520, 340}, {520, 60}}));
    return {"lines-integer", "lines in integer coordinates: colours, extended colours, widths, every line type",
            gdf.Bytes()};
}

Picture FloatLines() {
    GdfWriter gdf(true);
    gdf.Header(0, 0, 100, 75);
    gdf.Order(0x0A, {2});
    gdf.Order(0xC1, gdf.Points({{5, 5}, {95, 5}, {95, 70}, {5, 70}, {5, 5}}));
    // Relative lines at a given and at the current position: a staircase.
    gdf.Order(0x0A, {4});
    gdf.Order(0xE1, Join({gdf.Point(10, 10), {10, 0, 0, 10, 10, 0, 0, 10, 10, 0}}));
    gdf.Order(0xA1, {0, 10, 10, 0, 0, 10});
    // The same square under model transforms: scaled, then rotated and moved.
    gdf.Order(0x0A, {1});
    const auto square = gdf.Points({{0, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 0}});
    const double c = std::cos(std::numbers::pi / 6), s = std::sin(std::numbers::pi / 6);
    // Mode 0 (replace), mask: (1,1) (1,2) (2,1) (2,2) (4,1) (4,2).
    const ByteString mask{0xCC, 0x0C};
    gdf.Order(0x24, Join({{0x00, 0x00}, mask, gdf.Values({c, s, -s, c, 60, 20})}));
    gdf.Order(0xC1, square);
    gdf.Order(0x24, Join({{0x00, 0x00}, mask, gdf.Values({1.5, 0, 0, 1.5, 60, 45})}));
    gdf.Order(0x0A, {3});
    gdf.Order(0xC1, square);
    gdf.Order(0x24, Join({{0x00, 0x00}, {0x00, 0x00}}));
    gdf.Order(0x0A, {6});
    gdf.Order(0x19, {3});
    gdf.Order(0xC1, gdf.Points({{5, 40}, {25.5, 60.25}, {45.75, 40.5}}));
    return {"lines-float", "lines in short-float coordinates, relative lines, model transforms", gdf.Bytes()};
}

Picture Markers() {
    GdfWriter gdf = IntegerPicture();
    for (int m = 0; m <= 11; ++m) {
        const double x = 80 + (m % 6) * 160;
        const double y = m < 6 ? 560 : 300;
        gdf.Order(0x0A, {uint8_t(1 + m % 7)});
        gdf.Order(0x29, {uint8_t(m)});
        gdf.Order(0xC2, gdf.Points({{x, y}, {x + 40, y + 60}}));
        gdf.Order(0x82, gdf.Point(x + 80, y));
    }
    gdf.Order(0x0A, {7});
    gdf.Order(0x29, {9});
    gdf.Order(0x82, {});
    return {"markers", "every marker symbol, at given and at the current position", gdf.Bytes()};
}

Picture Areas() {
    GdfWriter gdf = IntegerPicture();
    // Every shading pattern in a grid of squares with their boundary.
    for (int p = 0; p <= 16; ++p) {
        const double x = 30 + (p % 6) * 160, y = 560 - (p / 6) * 190;
        gdf.Order(0x0A, {uint8_t(1 + p % 7)});
        gdf.Order(0x28, {uint8_t(p)});
        gdf.Order(0x68, {0xC0});
        gdf.Order(0xC1, gdf.Points({{x, y}, {x + 130, y}, {x + 130, y + 150}, {x, y + 150}}));
        gdf.Order(0x60);
    }
    // A pattern colour, an area without boundary, opaque and transparent gaps.
    gdf.Order(0x28, {100});
    gdf.Order(0x68, {0x80});
    gdf.Order(0xC1, gdf.Points({{830, 180}, {980, 180}, {980, 330}}));
    gdf.Order(0x60);
    gdf.Order(0x28, {11});
    gdf.Order(0x0D, {2});
    gdf.Order(0x0A, {1});
    gdf.Order(0x68, {0xC0});
    gdf.Order(0xC1, gdf.Points({{500, 20}, {800, 20}, {650, 170}}));
    // A second figure in the same area: a hole, by the even-odd rule.
    gdf.Order(0xC1, gdf.Points({{620, 50}, {680, 50}, {650, 100}}));
    gdf.Order(0x60);
    gdf.Order(0x0D, {0});
    gdf.Order(0x0C, {4});
    gdf.Order(0x28, {0});
    gdf.Order(0x0A, {5});
    gdf.Order(0x68, {0xC0});
    gdf.Order(0xC1, gdf.Points({{30, 20}, {300, 20}, {300, 150}, {30, 150}}));
    gdf.Order(0x60);
    return {"areas", "areas with every shading pattern, pattern colours, holes, opaque background, mixes",
            gdf.Bytes()};
}

Picture Arcs() {
    GdfWriter gdf = IntegerPicture();
    gdf.Order(0x0A, {2});
    gdf.Order(0xC7, Join({gdf.Point(200, 550), {0x50, 0x00}}));  // circle of radius 80
    gdf.Order(0x22, gdf.Values({2, 1, 0, 0}));                    // an ellipse twice as wide
    gdf.Order(0x0A, {4});
    gdf.Order(0xC7, Join({gdf.Point(550, 550), {0x50, 0x80}}));
    gdf.Order(0x22, gdf.Values({1, 1, 1, 0}));                    // a slanted ellipse
    gdf.Order(0x0A, {1});
    gdf.Order(0x87, {0x3C, 0x00});
    gdf.Order(0x22, gdf.Values({1, 1, 0, 0}));
    // Three-point arcs, at given and at the current position.
    gdf.Order(0x0A, {3});
    gdf.Order(0x19, {3});
    gdf.Order(0xC6, gdf.Points({{100, 250}, {200, 350}, {300, 250}}));
    gdf.Order(0x86, gdf.Points({{400, 150}, {500, 250}}));
    // A filled pie: line, arc and line in one area.
    gdf.Order(0x19, {1});
    gdf.Order(0x0A, {6});
    gdf.Order(0x28, {0});
    gdf.Order(0x68, {0xC0});
    gdf.Order(0xC1, gdf.Points({{800, 200}, {900, 200}}));
    gdf.Order(0x86, gdf.Points({{870.7, 270.7}, {800, 300}}));
    gdf.Order(0x81, gdf.Point(800, 200));
    gdf.Order(0x60);
    // A full arc filled with a hatch; collinear points fall back to a line.
    gdf.Order(0x28, {13});
    gdf.Order(0x68, {0xC0});
    gdf.Order(0xC7, Join({gdf.Point(850, 550), {0x64, 0x00}}));
    gdf.Order(0x60);
    gdf.Order(0xC6, gdf.Points({{600, 50}, {700, 50}, {800, 50}}));
    return {"arcs", "full arcs, ellipses from arc parameters, three-point arcs, arcs in areas", gdf.Bytes()};
}

Picture Text() {
    GdfWriter gdf;
    gdf.Header(0, 0, 1000, 750);
    gdf.BeginSymbolSets();
    gdf.SymbolSet(1, "ADMUUARP");
    gdf.SymbolSet(2, "ADMUUKSF");
    gdf.SymbolSet(3, "ADMDVECP");
    gdf.SymbolSet(4, "ADMUUCSP");
    gdf.SymbolSet(5, "ADMUUTIP");
    gdf.EndSection();
    gdf.Order(0x33, gdf.Point(24, 40));
    gdf.Order(0x0A, {7});
    // One line in each declared font.
    const char *lines[] = {"Roman: Tms Rmn", "Swiss: Helvetica Bold", "Modern: fixed pitch", "Script", "Bold Italic"};
    for (int f = 1; f <= 5; ++f) {
        gdf.Order(0x38, {uint8_t(f)});
        gdf.Order(0x0A, {uint8_t(f)});
        gdf.Order(0xC3, Join({gdf.Point(40, 720 - f * 60), Ebcdic(lines[f - 1])}));
    }
    // Angles around a centre.
    gdf.Order(0x38, {2});
    gdf.Order(0x33, gdf.Point(16, 26));
    for (int a = 0; a < 8; ++a) {
        const double t = a * std::numbers::pi / 4;
        gdf.Order(0x34, gdf.Point(std::lround(100 * std::cos(t)), std::lround(100 * std::sin(t))));
        gdf.Order(0x0A, {uint8_t(1 + a % 7)});
        gdf.Order(0x21, gdf.Point(760, 520));
        gdf.Order(0x83, Ebcdic("  angle"));
    }
    gdf.Order(0x34, gdf.Point(1, 0));
    // Alignments against a guide line.
    gdf.Order(0x0A, {7});
    gdf.Order(0xC1, gdf.Points({{500, 40}, {500, 260}}));
    for (int h = 1; h <= 4; ++h) {
        gdf.Order(0x10, {uint8_t(h), uint8_t(2 + h)});
        gdf.Order(0xC3, Join({gdf.Point(500, 240 - (h - 1) * 60), Ebcdic("Align")}));
    }
    gdf.Order(0x10, {1, 5});
    // Slanted text.
    gdf.Order(0x36, Join({{0x00, 0x00}, gdf.Point(3, 10)}));
    gdf.Order(0xC3, Join({gdf.Point(40, 60), Ebcdic("Sheared text")}));
    gdf.Order(0x36, Join({{0x01, 0x00}, gdf.Point(0, 0)}));
    return {"text", "strings in five symbol sets, cell sizes, angles, alignments and shear", gdf.Bytes()};
}

Picture Image() {
    GdfWriter gdf = IntegerPicture();
    // A 32 x 32 checkerboard, one bit per pixel, at a given position.
    gdf.Order(0xD1, Join({gdf.Point(50, 700), {0, 0}, Bytes16(32), Bytes16(32), gdf.Point(450, 300)}));
    for (int row = 0; row < 32; ++row) {
        const uint8_t v = (row / 4) % 2 ? 0xF0 : 0x0F;
        gdf.Order(0x92, {v, v, v, v});
    }
    gdf.Order(0x93);
    // A colour image from three rasters combined with the OR mix.
    gdf.Order(0x0C, {1});
    const ByteString corner = gdf.Point(950, 300);
    for (int plane = 0; plane < 3; ++plane) {
        gdf.Order(0xD1, Join({gdf.Point(550, 700), {0, 0}, Bytes16(16), Bytes16(16), corner}));
        for (int row = 0; row < 16; ++row) {
            uint8_t first = 0, second = 0;
            if (plane == 0) first = row < 8 ? 0xFF : 0x00;    // red in the top half
            if (plane == 1) first = 0xF0, second = 0xF0;      // green in the left quarters
            if (plane == 2) second = row >= 4 ? 0x0F : 0x00;  // blue on the right
            gdf.Order(0x92, {first, second});
        }
        gdf.Order(0x93);
    }
    gdf.Order(0x0C, {0});
    gdf.Order(0x0A, {2});
    gdf.Order(0xC1, gdf.Points({{50, 100}, {950, 100}}));
    return {"image", "a one-bit image and a colour image from three rasters", gdf.Bytes()};
}

Picture Structure() {
    GdfWriter gdf = IntegerPicture();
    gdf.BeginAttributes();
    gdf.AttributeEntry(0x0C, {0x00});
    gdf.PictureUnits(1, 1);
    gdf.EndSection();
    // A segment drawn once where it stands and twice more by calls under
    // different colours; pushed attributes are popped afterwards.
    const ByteString id{'S', 'Q', 'R', '1'};
    gdf.Order(0x70, id);
    gdf.Order(0xC1, gdf.Points({{100, 100}, {200, 100}, {200, 200}, {100, 200}, {100, 100}}));
    gdf.Order(0x71);
    gdf.Order(0x4A, {2});
    gdf.Order(0x58, {2});
    gdf.Order(0x24, Join({{0x00, 0x00}, {0x00, 0x0C}, gdf.Values({300, 0})}));
    gdf.Order(0x07, id);
    gdf.Order(0x4A, {4});
    gdf.Order(0x69, {6});
    gdf.Order(0x24, Join({{0x00, 0x00}, {0x00, 0x0C}, gdf.Values({600, 0})}));
    gdf.Order(0x07, id);
    gdf.Order(0x24, Join({{0x00, 0x00}, {0x00, 0x00}}));
    gdf.Order(0xC2, gdf.Points({{150, 400}}));
    gdf.Order(0x3F, {0});  // the marker symbol back to the default
    gdf.Order(0x3F, {0});  // colour 2
    gdf.Order(0xC2, gdf.Points({{300, 400}}));
    gdf.Order(0x3F, {0});  // the line type back to solid
    gdf.Order(0x3F, {0});  // colour 7
    gdf.Order(0xC1, gdf.Points({{100, 500}, {900, 500}}));
    // The viewing window cuts a long diagonal.
    gdf.Order(0x27, Join({{0x00, 0x3C}, gdf.Values({400, 900, 300, 700})}));
    gdf.Order(0x0A, {1});
    gdf.Order(0x19, {4});
    gdf.Order(0xC1, gdf.Points({{0, 250}, {1000, 750}}));
    return {"structure", "segments and calls, push and pop, a prologue, model transforms, the viewing window",
            gdf.Bytes()};
}

Picture Showcase() {
    GdfWriter gdf;
    gdf.Header(0, 0, 1000, 700);
    gdf.BeginSymbolSets();
    gdf.SymbolSet(1, "ADMUUKSF");
    gdf.SymbolSet(2, "ADMUUARP");
    gdf.EndSection();
    // A bar chart with shaded bars, axes, markers on a line, a pie and a title.
    gdf.Order(0x0A, {7});
    gdf.Order(0x19, {2});
    gdf.Order(0xC1, gdf.Points({{80, 620}, {80, 80}, {620, 80}}));
    const int heights[] = {300, 420, 220, 480, 360};
    for (int b = 0; b < 5; ++b) {
        const double x = 110 + b * 100;
        gdf.Order(0x0A, {uint8_t(b + 1)});
        gdf.Order(0x28, {uint8_t(b == 2 ? 11 : b == 4 ? 3 : 16)});
        gdf.Order(0x68, {0xC0});
        gdf.Order(0xC1, gdf.Points({{x, 80}, {x + 70, 80}, {x + 70, 80.0 + heights[b]}, {x, 80.0 + heights[b]}}));
        gdf.Order(0x60);
    }
    gdf.Order(0x28, {16});
    gdf.Order(0x0A, {7});
    gdf.Order(0x19, {1});
    gdf.Order(0x18, {2});
    gdf.Order(0x29, {8});
    gdf.Order(0xC1, gdf.Points({{145, 420}, {245, 540}, {345, 340}, {445, 600}, {545, 480}}));
    gdf.Order(0xC2, gdf.Points({{145, 420}, {245, 540}, {345, 340}, {445, 600}, {545, 480}}));
    gdf.Order(0x18, {0});
    // The pie: three slices.
    const double cx = 820, cy = 380, r = 130;
    const double angles[] = {0, 2.2, 4.0, 2 * std::numbers::pi};
    for (int s = 0; s < 3; ++s) {
        const double a0 = angles[s], a1 = angles[s + 1], am = (a0 + a1) / 2;
        gdf.Order(0x0A, {uint8_t(s + 4)});
        gdf.Order(0x68, {0xC0});
        gdf.Order(0xC1, gdf.Points({{cx, cy}, {cx + r * std::cos(a0), cy + r * std::sin(a0)}}));
        gdf.Order(0x86, gdf.Points({{cx + r * std::cos(am), cy + r * std::sin(am)},
                                    {cx + r * std::cos(a1), cy + r * std::sin(a1)}}));
        gdf.Order(0x81, gdf.Point(cx, cy));
        gdf.Order(0x60);
    }
    gdf.Order(0x0A, {7});
    gdf.Order(0x38, {1});
    gdf.Order(0x33, gdf.Point(26, 40));
    gdf.Order(0x10, {3, 5});
    gdf.Order(0xC3, Join({gdf.Point(500, 650), Ebcdic("GDF showcase")}));
    gdf.Order(0x38, {2});
    gdf.Order(0x33, gdf.Point(14, 22));
    gdf.Order(0x10, {3, 2});
    for (int b = 0; b < 5; ++b) {
        const std::string label = std::string("Q") + char('1' + b);
        gdf.Order(0xC3, Join({gdf.Point(145 + b * 100, 70), Ebcdic(label)}));
    }
    gdf.Order(0x34, gdf.Point(0, 1));
    gdf.Order(0x10, {3, 5});
    gdf.Order(0xC3, Join({gdf.Point(50, 350), Ebcdic("Sales")}));
    return {"showcase", "a small chart: shaded bars, axes, a dashed line with markers, a pie and labels",
            gdf.Bytes()};
}

}  // namespace

std::vector<Picture> Pictures() {
    return {Lines(), FloatLines(), Markers(), Areas(), Arcs(), Text(), Image(), Structure(), Showcase()};
}

}  // namespace corpus
