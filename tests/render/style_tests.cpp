// The shared style layer: its tables and the picture walker's interpretation.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <new>
#include <numbers>
#include <utility>

#include "zplayers/canvas.h"
#include "render_support.h"

namespace {

using namespace qzgdi::style;
using rendertest::Picture;
using qzgdi::IntAttr;
using qzgdi::Marker;
using qzgdi::RealAttr;

// Keeps everything the walker hands on.
struct Collector final : Canvas {
    PictureFrame frame;
    std::vector<qzgdi::Rect> clips;
    std::vector<PathItem> paths;
    std::vector<TextItem> texts;
    std::vector<ImageItem> images;
    int ends = 0;
    void Begin(const PictureFrame &f) override { frame = f; }
    void Clip(const qzgdi::Rect &r) override { clips.push_back(r); }
    void Path(const PathItem &p) override { paths.push_back(p); }
    void Text(const TextItem &t) override { texts.push_back(t); }
    void Image(const ImageItem &i) override { images.push_back(i); }
    void End() override { ++ends; }
};

Collector Walk(const qzgdi::Recording &r, Look look = Look::Paper) {
    Collector c;
    WalkOptions options;
    options.look = look;
    EXPECT_TRUE(WalkPicture(r, c, options));
    return c;
}

// A profile's colour table stands for the base palette in either look; what
// an image palette sets is drawn as sent.
TEST(StylePalette, AHostsColourTableReplacesTheBasePalette) {
    const std::vector<Color> table = {{1, 1, 1}, {2, 2, 2}, {3, 3, 3}, {4, 4, 4}, {5, 5, 5}, {6, 6, 6}, {7, 7, 7}, {8, 8, 8}};
    for (Look look : {Look::Paper, Look::Screen}) {
        Palette palette(look);
        palette.SetColorTable(table);
        EXPECT_EQ(palette.Resolve(2), (Color{3, 3, 3}));
        EXPECT_EQ(palette.Resolve(7), (Color{8, 8, 8}));  // the neutral colour too
        EXPECT_EQ(palette.Resolve(8), Palette(look).Resolve(8)) << "beyond the table";
        palette.Set(3, {{90, 90, 90}});  // an image palette entry
        EXPECT_EQ(palette.Resolve(3), (Color{90, 90, 90}));
    }
}

TEST(StylePalette, LooksAndRedefinedEntries) {
    Palette paper(Look::Paper), screen(Look::Screen);
    EXPECT_EQ(paper.Resolve(7), (Color{0, 0, 0}));
    EXPECT_EQ(paper.Resolve(8), (Color{255, 255, 255}));
    EXPECT_EQ(screen.Resolve(7), (Color{255, 255, 255}));
    EXPECT_EQ(screen.Resolve(8), (Color{0, 0, 0}));
    EXPECT_EQ(paper.Resolve(2), (Color{255, 0, 0}));
    EXPECT_EQ(paper.Resolve(18), (Color{0, 0, 0x55}));   // colour cube
    EXPECT_EQ(paper.Resolve(21), (Color{0x55, 0, 0}));
    EXPECT_EQ(paper.Resolve(33), (Color{0, 0x55, 0}));
    EXPECT_EQ(paper.Resolve(80), (Color{255, 255, 255}));
    EXPECT_EQ(paper.Resolve(-1), paper.Resolve(7));      // out of range: neutral
    EXPECT_EQ(paper.Resolve(300), paper.Resolve(7));

    // The base palette sent again keeps the paper look; an image palette is drawn as sent.
    std::vector<qzgdi::Rgb> base;
    for (int i = 0; i <= 80; ++i) base.push_back({BasePaletteColor(i).red, BasePaletteColor(i).green, BasePaletteColor(i).blue});
    paper.Set(0, base);
    EXPECT_EQ(paper.Resolve(7), (Color{0, 0, 0}));
    paper.Set(0, {{255, 255, 255}, {0, 0, 0}, {1, 2, 3}, {4, 5, 6}, {7, 8, 9}, {9, 9, 9}, {9, 9, 9}, {255, 255, 255}, {0, 0, 0}});
    EXPECT_EQ(paper.Resolve(7), (Color{255, 255, 255}));
    EXPECT_EQ(paper.Resolve(8), (Color{0, 0, 0}));
    EXPECT_EQ(paper.Background(), (Color{0, 0, 0}));
    paper.Set(254, {{-5, 300, 7}, {1, 1, 1}, {2, 2, 2}});  // clamped, the part past 255 dropped
    EXPECT_EQ(paper.Resolve(254), (Color{0, 255, 7}));
    EXPECT_EQ(paper.Resolve(255), (Color{1, 1, 1}));
}

TEST(StyleLines, DashesGrowWithTheWidthAboveAMinimum) {
    const double nominal = 2;
    EXPECT_TRUE(DashPattern(1, 10, nominal).empty());
    EXPECT_TRUE(DashPattern(42, 10, nominal).empty());
    for (const int32_t code : {2, 3, 4, 5, -2, -3}) {
        const auto thin = DashPattern(code, 0, nominal), same = DashPattern(code, nominal, nominal);
        const auto wide = DashPattern(code, 10 * nominal, nominal);
        ASSERT_GE(thin.size(), 2u) << code;
        EXPECT_EQ(thin, same) << "a hairline dashes like the nominal width, code " << code;
        ASSERT_EQ(wide.size(), thin.size());
        for (size_t i = 0; i < thin.size(); ++i) {
            EXPECT_GT(thin[i], 0) << code;
            EXPECT_DOUBLE_EQ(wide[i], 10 * thin[i]) << code;
        }
    }
    // The styles differ from one another.
    EXPECT_NE(DashPattern(2, 2, 2), DashPattern(-2, 2, 2));
    EXPECT_NE(DashPattern(3, 2, 2), DashPattern(-3, 2, 2));
}

TEST(StyleMarkers, EveryCodeHasItsShapeWithinItsSize) {
    struct Case {
        int32_t code;
        size_t strokes, fills;
    } cases[] = {{1, 0, 1},  {2, 2, 0},  {3, 3, 0},   {4, 1, 0},   {5, 2, 0}, {-6, 0, 1},
                 {-7, 0, 1}, {-10, 1, 0}, {-11, 1, 0}, {-14, 4, 0}, {0, 3, 0}, {123, 3, 0}};
    for (const Case &c : cases) {
        const MarkerShape s = MarkerGeometry(c.code, 40);
        EXPECT_EQ(s.strokes.size(), c.strokes) << c.code;
        EXPECT_EQ(s.fills.size(), c.fills) << c.code;
        double reach = 0;
        for (const auto *set : {&s.strokes, &s.fills})
            for (const auto &f : *set)
                for (const DlPoint &p : f) reach = std::max({reach, std::fabs(p.x), std::fabs(p.y)});
        EXPECT_LE(reach, 20 + 1e-9) << c.code;
        EXPECT_GT(reach, 2) << c.code;
    }
    EXPECT_TRUE(MarkerGeometry(3, 0).strokes.empty());
    EXPECT_TRUE(MarkerGeometry(3, NAN).strokes.empty());
}

TEST(StyleArcs, FullArcPassesThroughBothAxisEnds) {
    // Conjugate, not perpendicular, half-axes (100, 0) and (50, 80).
    const std::vector<DlPoint> pts = FlattenFullArc(qzgdi::rec::FullArc{{500, 500}, {600, 500, 550, 580}}, 0.1);
    ASSERT_GE(pts.size(), 16u);
    // Distance from q to the closed polygon's edges.
    const auto nearest = [&](DlPoint q) {
        double best = INFINITY;
        for (size_t i = 0; i < pts.size(); ++i) {
            const DlPoint a = pts[i], b = pts[(i + 1) % pts.size()];
            const double dx = b.x - a.x, dy = b.y - a.y;
            const double t = std::clamp(((q.x - a.x) * dx + (q.y - a.y) * dy) / (dx * dx + dy * dy), 0.0, 1.0);
            best = std::min(best, std::hypot(a.x + t * dx - q.x, a.y + t * dy - q.y));
        }
        return best;
    };
    // Both axis ends and their opposites lie on the curve, within the tolerance.
    for (const DlPoint q : {DlPoint{600, 500}, DlPoint{550, 580}, DlPoint{400, 500}, DlPoint{450, 420}})
        EXPECT_LT(nearest(q), 0.1 + 1e-9) << q.x << " " << q.y;
    // And nothing strays beyond the ellipse: x(t) = 500 + 100 cos t + 50 sin t stays within 500 +- 111.8.
    for (const DlPoint &p : pts) EXPECT_LE(std::fabs(p.x - 500), std::hypot(100, 50) + 1e-9);
}

TEST(StyleArcs, ArcRunsFromStartToEndWithIncreasingParameter) {
    struct Case {
        DlPoint start, end;
        double sweepDegrees;
    } cases[] = {
        {{100, 0}, {0, 100}, 90},    // E1 towards E2
        {{0, 100}, {100, 0}, 270},   // the long way round, never backwards
        {{-100, 0}, {100, 0}, 180},  // through -E2
        {{100, 0}, {100, 0}, 360},   // the same vector: a whole turn
    };
    for (const Case &c : cases) {
        // u = (100, 0), v = (0, 100): a circle where t is the angle.
        const auto pts = FlattenArc(qzgdi::rec::Arc{{0, 0}, {100, 0}, {0, 100}, c.start, c.end}, 0.05);
        ASSERT_GE(pts.size(), 2u);
        EXPECT_NEAR(pts.front().x, c.start.x, 1e-6);
        EXPECT_NEAR(pts.front().y, c.start.y, 1e-6);
        EXPECT_NEAR(pts.back().x, c.end.x, 1e-6);
        EXPECT_NEAR(pts.back().y, c.end.y, 1e-6);
        double swept = 0;
        for (size_t i = 1; i < pts.size(); ++i) {
            double d = std::atan2(pts[i].y, pts[i].x) - std::atan2(pts[i - 1].y, pts[i - 1].x);
            if (d < -std::numbers::pi) d += 2 * std::numbers::pi;
            EXPECT_GT(d, 0) << "t must increase";
            swept += d;
        }
        EXPECT_NEAR(swept * 180 / std::numbers::pi, c.sweepDegrees, 1e-6);
    }
    // Start and end on an ellipse with skewed axes: solved in the axes' own terms.
    const auto skew = FlattenArc(qzgdi::rec::Arc{{0, 0}, {100, 0}, {50, 80}, {50, 80}, {-100, 0}}, 0.05);
    EXPECT_NEAR(skew.front().x, 50, 1e-6);
    EXPECT_NEAR(skew.back().x, -100, 1e-6);
    EXPECT_NEAR(skew.back().y, 0, 1e-6);
    // Degenerate and bad input: no points or a bounded number, never a hang.
    EXPECT_TRUE(FlattenArc(qzgdi::rec::Arc{{0, 0}, {0, 0}, {0, 0}, {1, 0}, {0, 1}}, 0.1).empty());
    EXPECT_TRUE(FlattenArc(qzgdi::rec::Arc{{NAN, 0}, {1, 0}, {0, 1}, {1, 0}, {0, 1}}, 0.1).empty());
    EXPECT_LE(FlattenArc(qzgdi::rec::Arc{{0, 0}, {1e300, 0}, {0, 1e300}, {1, 0}, {1, 0}}, 1e-300).size(), 4097u);
    EXPECT_LE(FlattenEllipse({0, 0}, {1e15, 0}, {0, 1}, 0).size(), 4096u);
}

TEST(StyleFonts, FamiliesAndFaceWords) {
    struct Case {
        const char *declared, *family, *windowsFace;
        bool bold, italic, narrow;
    } cases[] = {
        {"Swiss:Helvetica", "Liberation Sans", "Arial", false, false, false},
        {"Swiss:Helvetica Bold", "Liberation Sans", "Arial", true, false, false},
        {"Swiss:Helvetica-Narrow", "Liberation Sans", "Arial", false, false, true},
        {"Roman:Tms Rmn", "Liberation Serif", "Times New Roman", false, false, false},
        {"Roman:Tms Rmn Bold Italic", "Liberation Serif", "Times New Roman", true, true, false},
        {"Modern:Modern", "Liberation Mono", "Courier New", false, false, false},
        {"Script:Script", "Liberation Serif", "Times New Roman", false, true, false},
        {"swiss:HELVETICA BOLD", "Liberation Sans", "Arial", true, false, false},
        {"Decorative:Courier", "Liberation Mono", "Courier New", false, false, false},
        {"", "Liberation Sans", "Arial", false, false, false},
    };
    for (const Case &c : cases) {
        const FontChoice f = MapFont(c.declared);
        EXPECT_EQ(f.family, c.family) << c.declared;
        EXPECT_EQ(f.windowsFace, c.windowsFace) << c.declared;
        EXPECT_EQ(f.bold, c.bold) << c.declared;
        EXPECT_EQ(f.italic, c.italic) << c.declared;
        EXPECT_EQ(f.narrow, c.narrow) << c.declared;
        EXPECT_EQ(f.widthScale < 1, c.narrow) << c.declared;
    }
}

TEST(StyleFonts, AdvancesAreThoseOfTheWindowsFaces) {
    // Arial's advances in its 2048 units: S 1366, w 1479, i 455, s 1024.
    const FontChoice sans = MapFont("Swiss:Helvetica");
    EXPECT_NEAR(TextAdvanceEm(sans, "Swiss"), (1366 + 1479 + 455 + 1024 + 1024) / 2048.0, 1e-9);
    EXPECT_NEAR(CharAdvanceEm(sans, 'W') / CharAdvanceEm(sans, 'i'), 1933 / 455.0, 1e-9);
    // Courier New: 0.6 em (1229 units) for every character, the euro sign too.
    const FontChoice mono = MapFont("Modern:Modern");
    for (uint8_t c : {uint8_t('i'), uint8_t('W'), uint8_t(0x80)}) EXPECT_NEAR(CharAdvanceEm(mono, c), 1229 / 2048.0, 1e-9);
    // The average widths GDI measures a font's logical width against: Arial
    // 904, Times New Roman 822, Courier New 1229 (of 2048).
    EXPECT_NEAR(AverageCharWidthEm(sans), 904 / 2048.0, 1e-9);
    EXPECT_NEAR(AverageCharWidthEm(MapFont("Roman:Tms Rmn")), 822 / 2048.0, 1e-9);
    EXPECT_NEAR(AverageCharWidthEm(mono), 1229 / 2048.0, 1e-9);
    EXPECT_GT(TextAdvanceEm(MapFont("Swiss:Helvetica Bold"), "Swiss"), TextAdvanceEm(sans, "Swiss"));
}

TEST(StyleText, CodePage1252) {
    EXPECT_EQ(Cp1252ToUtf8("A\x80\xC4\xFF"), "A\u20AC\u00C4\u00FF");
    EXPECT_EQ(Cp1252ToUnicode(0x93), U'\u201C');
    EXPECT_EQ(Cp1252ToUnicode(0x81), U'\u0081');
}

TEST(StyleGeometry, WindowMapsOntoThePageWithYFlipped) {
    const qzgdi::Rect window{100, 200, 300, 300};  // 2:1
    const PageSize size = FitPage(window, 0, 0, 96);
    EXPECT_DOUBLE_EQ(size.width, 480);
    EXPECT_DOUBLE_EQ(size.height, 240);
    const PageMapping m = MapWindowToPage(window, 480, 480);  // centred vertically
    const DlPoint topLeft = m.ToPage({100, 300}), bottomRight = m.ToPage({300, 200});
    EXPECT_DOUBLE_EQ(topLeft.x, 0);
    EXPECT_DOUBLE_EQ(topLeft.y, 120);
    EXPECT_DOUBLE_EQ(bottomRight.x, 480);
    EXPECT_DOUBLE_EQ(bottomRight.y, 360);
    EXPECT_FALSE(IsUsable({0, 0, 0, 10}));
    EXPECT_FALSE(IsUsable({0, 0, NAN, 10}));
    EXPECT_TRUE(IsUsable({10, 10, 0, 0}));
}

TEST(StyleFills, HatchLinesLieOnMultiplesOfTheSpacingFromTheOrigin) {
    const HatchSet h = HatchLines(1, {0, 0, 640, 640});  // spacing 640 / 64 = 10
    EXPECT_DOUBLE_EQ(h.spacing, 10);
    const auto segs = HatchSegments(h, {3, 3, 47, 20});
    ASSERT_EQ(segs.size(), 2u);  // y = 10 and 20
    for (const auto &s : segs) {
        EXPECT_NEAR(std::fmod(s[0].y, 10), 0, 1e-9);
        EXPECT_NEAR(s[0].y, s[1].y, 1e-9);
        EXPECT_LE(std::min(s[0].x, s[1].x), 3 + 1e-9);
        EXPECT_GE(std::max(s[0].x, s[1].x), 47 - 1e-9);
    }
    EXPECT_GT(HatchLines(-13, {0, 0, 640, 640}).spacing, HatchLines(3, {0, 0, 640, 640}).spacing);
    EXPECT_GT(HatchLines(-14, {0, 0, 640, 640}).width, HatchLines(4, {0, 0, 640, 640}).width);
    EXPECT_LE(HatchSegments(h, {-1e12, -1e12, 1e12, 1e12}, 100).size(), 100u);
    // Denser dot shadings set more dots.
    int previous = 0;
    for (int i = 1; i <= 7; ++i) {
        const PatternCell cell = DotPattern(i, {0, 0, 640, 640});
        int dots = 0;
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 8; ++x) dots += cell.IsSet(x, y);
        EXPECT_GT(dots, previous);
        EXPECT_LT(dots, 64);
        previous = dots;
    }
}

TEST(StyleFills, HatchesAndDotsAsGeometryStayInsideTheArea) {
    // A 40 x 40 square with a 20 x 20 hole (even-odd).
    const std::vector<std::vector<DlPoint>> ring{{{1, 1}, {41, 1}, {41, 41}, {1, 41}}, {{11, 11}, {31, 11}, {31, 31}, {11, 31}}};
    const HatchSet h{{0}, 5, 1};
    const auto segs = HatchSegmentsInside(h, ring, {0, 0, 42, 42});
    // y = 5, 10, 35, 40 cross the square whole; y = 15 to 30 pass the hole in two parts.
    double length = 0;
    for (const auto &s : segs) {
        EXPECT_NEAR(std::fmod(s[0].y, 5), 0, 1e-9);
        const bool inHole = s[0].y > 11 && s[0].y < 31 && std::max(s[0].x, s[1].x) > 11 && std::min(s[0].x, s[1].x) < 31;
        EXPECT_FALSE(inHole) << s[0].x << " " << s[0].y << " " << s[1].x;
        length += std::fabs(s[1].x - s[0].x);
    }
    EXPECT_NEAR(length, 4 * 40 + 4 * 20, 1e-9);
    // Every dot set: the dots cover the area less the hole.
    PatternCell full;
    full.rows.fill(0xFF);
    full.cellSize = 8;  // dots of 1
    double covered = 0;
    for (const qzgdi::Rect &r : PatternRects(full, ring, {0, 0, 42, 42})) {
        covered += (r.x1 - r.x0) * (r.y1 - r.y0);
        EXPECT_FALSE(r.x0 >= 11 && r.x1 <= 31 && r.y0 >= 11 && r.y1 <= 31);
    }
    EXPECT_NEAR(covered, 40 * 40 - 20 * 20, 1e-9);
    // One dot a cell: one rectangle per cell, at the same place in each.
    PatternCell one;
    one.rows[0] = 0x80;
    one.cellSize = 8;
    const auto dots = PatternRects(one, {{{0, -16}, {16, -16}, {16, 0}, {0, 0}}}, {0, -16, 16, 0});
    ASSERT_EQ(dots.size(), 4u);
    for (const auto &r : dots) EXPECT_NEAR(std::fmod(r.x0, 8) + std::fmod(-r.y1, 8), 0, 1e-9);
    EXPECT_TRUE(PatternRects(full, ring, {-1e9, -1e9, 1e9, 1e9}).empty());  // too many to draw
}

TEST(StyleLines, DashesAsPiecesRestartOnEachFigureAndFollowCorners) {
    const auto pieces = DashedPieces({{0, 0}, {10, 0}}, false, {2, 1});
    ASSERT_EQ(pieces.size(), 4u);  // 0-2, 3-5, 6-8, 9-10
    EXPECT_NEAR(pieces[1][0].x, 3, 1e-9);
    EXPECT_NEAR(pieces[3][1].x, 10, 1e-9);
    // A dash across a corner keeps the corner; a closed figure dashes its closing side.
    const auto corner = DashedPieces({{0, 0}, {4, 0}, {4, 4}}, false, {6, 1});
    ASSERT_GE(corner.size(), 1u);
    ASSERT_EQ(corner[0].size(), 3u);
    EXPECT_NEAR(corner[0][2].y, 2, 1e-9);
    const auto closed = DashedPieces({{0, 0}, {4, 0}, {4, 4}, {0, 4}}, true, {1, 1});
    EXPECT_EQ(closed.size(), 8u);  // 16 around, a dash every 2
    // An odd list repeats with on and off swapped; too fine a pattern ends in one solid piece.
    EXPECT_EQ(DashedPieces({{0, 0}, {9, 0}}, false, {2}).size(), 3u);
    EXPECT_EQ(DashedPieces({{0, 0}, {1e9, 0}}, false, {1, 1}, 100).size(), 100u);
    EXPECT_EQ(DashedPieces({{0, 0}, {5, 0}}, false, {}).size(), 1u);
}

TEST(StyleWalker, AreaFiguresAreClosedFilledAndEdgedWithBorderAttributes) {
    Picture p({0, 0, 500, 1000});  // nominal width 2
    p.Set(IntAttr::FillColor, 2).Set(IntAttr::BorderColor, 1).Set(RealAttr::BorderWidth, 3).Set(IntAttr::BorderStyle, 2);
    p.Set(IntAttr::LineColor, 4).Set(RealAttr::LineWidth, 7).Set(IntAttr::AreaEdges, 1);
    p.Bare(Marker::BeginArea).Line({{0, 0}, {10, 0}}).Line({{10, 10}}).Bare(Marker::CloseFigure);
    p.Line({{20, 20}, {30, 20}, {30, 30}}).Bare(Marker::EndArea);
    const Collector c = Walk(p);
    ASSERT_EQ(c.paths.size(), 1u);
    const PathItem &area = c.paths[0];
    EXPECT_TRUE(area.closed);
    ASSERT_EQ(area.figures.size(), 2u);
    EXPECT_EQ(area.figures[0].size(), 3u);  // both polylines joined one figure
    ASSERT_TRUE(area.fill);
    EXPECT_EQ(area.fill->color, (Color{255, 0, 0}));
    ASSERT_TRUE(area.stroke);
    EXPECT_EQ(area.stroke->color, (Color{0, 0, 255}));
    EXPECT_DOUBLE_EQ(area.stroke->width, 6);
    EXPECT_FALSE(area.stroke->dashes.empty());

    // Edges off and no interior: nothing at all; an end area with none open: nothing.
    Picture q;
    q.Set(IntAttr::AreaEdges, 0).Set(IntAttr::FillStyle, 4).Box(0, 0, 10, 10).Bare(Marker::EndArea);
    EXPECT_TRUE(Walk(q).paths.empty());
}

TEST(StyleWalker, ArcsJoinTheCurrentFigureAndSecondBeginEndsTheOpenArea) {
    Picture p;
    p.Set(IntAttr::AreaEdges, 0).Bare(Marker::BeginArea).Line({{0, 0}, {100, 0}});
    p.Arc({100, 100}, {200, 100}, {100, 200}, {0, -100}, {100, 0});
    p.Bare(Marker::BeginArea).FullArc({500, 500}, 600, 500, 500, 600).Bare(Marker::EndArea);
    p.Bare(Marker::BeginArea).Line({{0, 0}, {5, 5}, {0, 5}});  // never ended: drawn at the end
    const Collector c = Walk(p);
    ASSERT_EQ(c.paths.size(), 3u);
    ASSERT_EQ(c.paths[0].figures.size(), 1u);
    const auto &fig = c.paths[0].figures[0];
    EXPECT_EQ(fig.front().x, 0);
    EXPECT_NEAR(fig.back().x, 200, 1e-9);  // the arc ended at centre + (100, 0)
    EXPECT_NEAR(fig.back().y, 100, 1e-9);
    EXPECT_EQ(c.paths[1].figures.size(), 1u);
    EXPECT_EQ(c.ends, 1);
}

TEST(StyleWalker, DefaultsFollowTheWindow) {
    Picture p({0, 0, 640, 330});
    p.Markers({{10, 10}}).Text({0, 0}, "A").Set(IntAttr::SelectFont, 5).Text({0, 0}, "B");
    p.Fonts({"Roman:Tms Rmn", "Modern:Modern"}).Set(IntAttr::SelectFont, 2).Text({0, 0}, "C");
    p.Set(IntAttr::SelectFont, 3).Text({0, 0}, "D").Line({{0, 0}, {1, 1}});
    const Collector c = Walk(p);
    ASSERT_EQ(c.texts.size(), 4u);
    EXPECT_NEAR(c.texts[0].emSize * c.texts[0].font.capHeight, 10, 1e-9);  // 330 / 33
    EXPECT_EQ(c.texts[1].font.family, "Liberation Sans");  // nothing declared yet
    EXPECT_EQ(c.texts[2].font.family, "Liberation Mono");
    EXPECT_EQ(c.texts[3].font.family, "Liberation Serif");  // no font 3: font 1
    ASSERT_FALSE(c.paths.empty());
    double reach = 0;
    for (const auto &f : c.paths[0].figures)
        for (const DlPoint &q : f) reach = std::max(reach, std::hypot(q.x - 10, q.y - 10));
    EXPECT_NEAR(reach, 5, 1e-9);  // marker 640 / 64 = 10 across
    EXPECT_DOUBLE_EQ(c.paths.back().stroke->width, 640.0 / 500);
    EXPECT_EQ(c.paths.back().stroke->color, (Color{0, 0, 0}));  // neutral on paper
}

TEST(StyleWalker, TextAlignmentMovesTheBaseline) {
    const FontChoice f = MapFont("Swiss:Helvetica");
    struct Case {
        int32_t h, v;
        HAlign align;
        double shiftEm;
    } cases[] = {{0, 0, HAlign::Left, 0},
                 {1, 1, HAlign::Left, -f.ascent},
                 {2, 2, HAlign::Centre, -f.capHeight},
                 {3, 3, HAlign::Right, -f.capHeight / 2},
                 {9, 4, HAlign::Left, 0},
                 {0, 5, HAlign::Left, f.descent}};
    for (const Case &c : cases) {
        Picture p;
        p.Set(RealAttr::CharHeight, 50).Align(c.h, c.v).Text({100, 100}, "x");
        const Collector col = Walk(p);
        ASSERT_EQ(col.texts.size(), 1u);
        EXPECT_EQ(col.texts[0].align, c.align) << c.h;
        EXPECT_NEAR(col.texts[0].baselineShift, c.shiftEm * 50 / f.capHeight, 1e-9) << c.v;
    }
}

TEST(StyleWalker, ImagesResolvePixelsWithThePaletteOfTheirTime) {
    Picture p;
    p.Palette(0, {{10, 20, 30}, {40, 50, 60}});
    p.Image({0, 100, 40, 0}, 3, 2, -1, {0xA0, 0, 0, 0, 0x40, 0, 0, 0});
    p.Palette(0, {{1, 1, 1}, {2, 2, 2}});
    p.Image({0, 100, 40, 0}, 3, 1, -4, {0x01, 0xF0, 0, 0});
    const Collector c = Walk(p);
    ASSERT_EQ(c.images.size(), 2u);
    const Color a{10, 20, 30}, b{40, 50, 60};
    EXPECT_EQ(c.images[0].pixels, (std::vector<Color>{b, a, b, a, b, a}));
    EXPECT_EQ(c.images[0].rect.y0, 100);  // the first corner stays the top left
    EXPECT_EQ(c.images[1].pixels[0], (Color{1, 1, 1}));
    EXPECT_EQ(c.images[1].pixels[1], (Color{2, 2, 2}));
    EXPECT_EQ(c.images[1].pixels[2], BasePaletteColor(15));
}

TEST(StyleWalker, ImagesReachingPastTheWindowKeepOnlyWhatShows) {
    // 4 x 2 pixels over twice the window each way: only the right half of
    // the top row lies in the window (0..1000 square). Bits: row 0 = 0001,
    // row 1 = 1111, palette 0 = a, 1 = b.
    Picture p;
    p.Palette(0, {{10, 20, 30}, {40, 50, 60}});
    p.Image({-1000, 1000, 1000, -1000}, 4, 2, -1, {0x10, 0, 0, 0, 0xF0, 0, 0, 0});
    // The same, mirrored: its first corner is the top right.
    p.Image({2000, 1000, 0, -1000}, 4, 2, -1, {0x10, 0, 0, 0, 0xF0, 0, 0, 0});
    const Collector c = Walk(p);
    ASSERT_EQ(c.images.size(), 2u);
    const Color a{10, 20, 30}, b{40, 50, 60};
    EXPECT_EQ(c.images[0].width, 2);
    EXPECT_EQ(c.images[0].height, 1);
    EXPECT_EQ(c.images[0].pixels, (std::vector<Color>{a, b}));
    EXPECT_EQ(c.images[0].rect, (qzgdi::Rect{0, 1000, 1000, 0}));
    EXPECT_EQ(c.images[1].pixels, (std::vector<Color>{a, b}));
    EXPECT_EQ(c.images[1].rect, (qzgdi::Rect{1000, 1000, 0, 0}));
}

TEST(StyleWalker, BandsOfOneImageAreJoined) {
    // Two bands whose edges meet make one image; a third block elsewhere
    // stays an image of its own.
    Picture p;
    p.Palette(0, {{10, 20, 30}, {40, 50, 60}});
    p.Add(qzgdi::rec::BeginImage{{0, 1000, 1000, 200}, 2, 2, -1, 0, 1, 3, 0});
    const uint8_t first[] = {0x80, 0, 0, 0}, second[] = {0x40, 0, 0, 0};
    p.Add(qzgdi::rec::ImageRows{{0, 1000, 1000, 600}, 2, 1, -1, 1, first});
    p.Add(qzgdi::rec::ImageRows{{0, 600, 1000, 200}, 2, 1, -1, 1, second});
    p.Bare(qzgdi::Marker::EndImage);
    p.Image({0, 100, 1000, 0}, 2, 1, -1, {0xC0, 0, 0, 0});
    const Collector c = Walk(p);
    ASSERT_EQ(c.images.size(), 2u);
    const Color a{10, 20, 30}, b{40, 50, 60};
    EXPECT_EQ(c.images[0].height, 2);
    EXPECT_EQ(c.images[0].pixels, (std::vector<Color>{b, a, a, b}));
    EXPECT_EQ(c.images[0].rect, (qzgdi::Rect{0, 1000, 1000, 200}));
    EXPECT_EQ(c.images[1].pixels, (std::vector<Color>{b, b}));
}

// Keeps only the size of each image the walker hands on.
struct ImageSizes final : Canvas {
    std::vector<std::pair<int32_t, int32_t>> sizes;
    std::vector<Color> firstColumn;  // of the first image
    void Begin(const PictureFrame &) override {}
    void Clip(const qzgdi::Rect &) override {}
    void Path(const PathItem &) override {}
    void Text(const TextItem &) override {}
    void Image(const ImageItem &i) override {
        if (sizes.empty())
            for (int32_t y = 0; y < i.height; ++y) firstColumn.push_back(i.pixels[size_t(y) * size_t(i.width)]);
        sizes.emplace_back(i.width, i.height);
    }
    void End() override {}
};

// An image of 1-bit rows whose set rows are those with `setRow(y)` true.
Picture &RowsImage(Picture &p, qzgdi::Rect rect, int32_t width, int32_t height, bool (*setRow)(int32_t)) {
    const size_t stride = size_t((width + 31) / 32 * 4);
    std::vector<uint8_t> bytes(stride * size_t(height), 0);
    for (int32_t y = 0; y < height; ++y)
        if (setRow(y)) std::fill_n(bytes.begin() + std::ptrdiff_t(size_t(y) * stride), stride, uint8_t(0xFF));
    return p.Image(rect, width, height, -1, std::move(bytes));
}

// A large image drawn small is handed on with about the pixels the page
// shows there (each way on its own), sampled from its own rows; without a
// page it keeps them all.
TEST(StyleWalker, ImagesKeepNoMorePixelsThanThePageShows) {
    Picture p;
    p.Palette(0, {{10, 20, 30}, {40, 50, 60}});
    // 2000 x 1600 pixels on 100 x 50 units of the 1000-unit window; every 32nd row set.
    RowsImage(p, {0, 100, 100, 50}, 2000, 1600, [](int32_t y) { return y % 32 == 0; });
    struct Case {
        double page, detail;
        int32_t width, height;
    } cases[] = {
        {0, 2, 2000, 1600},        // page not known: every pixel
        {500, 1, 50, 25},          // 0.5 page pixels per unit
        {500, 2, 100, 50},
        {4000, 1, 400, 200},
        {100000, 1, 2000, 1600},   // the page shows more than the image has
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << "page " << c.page << ", detail " << c.detail);
        ImageSizes sizes;
        WalkOptions options;
        options.pageWidth = options.pageHeight = c.page;
        options.imageDetail = c.detail;
        ASSERT_TRUE(WalkPicture(p, sizes, options));
        ASSERT_EQ(sizes.sizes.size(), 1u);
        EXPECT_EQ(sizes.sizes[0], std::make_pair(c.width, c.height));
        const int32_t step = 1600 / c.height, setEvery = std::max(1, 32 / step);
        const auto set = std::count(sizes.firstColumn.begin(), sizes.firstColumn.end(), Color{40, 50, 60});
        EXPECT_EQ(set, (c.height + setEvery - 1) / setEvery);
    }
}

// Many images, each within what the page shows, do not hand on all that
// their recording holds: each time the picture's budget is spent, those
// that follow are sampled twice as coarsely, so the total stays within a
// few budgets.
TEST(StyleWalker, ImagesOfAPictureHandOnABoundedTotal) {
    Picture p;
    constexpr int kImages = 200;
    for (int i = 0; i < kImages; ++i) RowsImage(p, {0, 1000, 1000, 0}, 256, 256, [](int32_t y) { return y % 2 == 0; });
    ImageSizes sizes;
    WalkOptions options;
    options.pageWidth = options.pageHeight = 256;
    options.imageDetail = 1;
    options.imageBudget = 16 * 256 * 256;
    ASSERT_TRUE(WalkPicture(p, sizes, options));
    ASSERT_EQ(sizes.sizes.size(), size_t(kImages));
    EXPECT_EQ(sizes.sizes[15], std::make_pair(256, 256));  // the budget's worth as the page shows them
    EXPECT_EQ(sizes.sizes[16], std::make_pair(128, 128));
    EXPECT_EQ(sizes.sizes[16 + 64], std::make_pair(64, 64));
    size_t total = 0;
    for (const auto &[w, h] : sizes.sizes) total += size_t(w) * size_t(h);
    EXPECT_LT(total, 3 * options.imageBudget);
}

// Memory that runs out in a canvas ends the picture as it stands: the
// walker answers false, and the canvas's picture is still ended once.
TEST(StyleWalker, MemoryRunningOutEndsThePictureSoFar) {
    struct RunsOutAtTheThirdPath final : Canvas {
        int paths = 0, ends = 0;
        void Begin(const PictureFrame &) override {}
        void Clip(const qzgdi::Rect &) override {}
        void Path(const PathItem &) override {
            if (++paths == 3) throw std::bad_alloc();
        }
        void Text(const TextItem &) override {}
        void Image(const ImageItem &) override {}
        void End() override { ++ends; }
    } canvas;
    Picture p;
    for (int i = 0; i < 5; ++i) p.Line({{0, double(i)}, {100, double(i)}});
    EXPECT_FALSE(WalkPicture(p, canvas));
    EXPECT_EQ(canvas.paths, 3);
    EXPECT_EQ(canvas.ends, 1);
}

TEST(StyleWalker, FarGeometryIsCutBeforeItReachesThePlayers) {
    Picture p;
    p.Line({{500, 500}, {1e300, 500}});
    p.Set(IntAttr::AreaEdges, 0).Area({{{0, 0}, {1e18, 0}, {0, 1e18}}});
    const Collector c = Walk(p);
    ASSERT_EQ(c.paths.size(), 2u);
    for (const PathItem &item : c.paths)
        for (const auto &f : item.figures)
            for (const DlPoint &q : f) {
                EXPECT_LE(std::fabs(q.x), 4000);
                EXPECT_LE(std::fabs(q.y), 4000);
            }
    EXPECT_DOUBLE_EQ(c.paths[0].figures[0].front().x, 500);
    EXPECT_DOUBLE_EQ(c.paths[0].figures[0].back().y, 500);  // same direction, shorter
}

TEST(StyleWalker, ViewingWindowsClipWithinTheWindow) {
    Picture p({0, 0, 100, 100});
    p.Viewing(80, 90, 10, 20).Viewing(50, 50, 500, 500).Viewing(NAN, 0, 1, 1).Viewing(200, 200, 300, 300);
    const Collector c = Walk(p);
    ASSERT_EQ(c.clips.size(), 5u);
    EXPECT_EQ(c.clips[0], (qzgdi::Rect{0, 0, 100, 100}));
    EXPECT_EQ(c.clips[1], (qzgdi::Rect{10, 20, 80, 90}));
    EXPECT_EQ(c.clips[2], (qzgdi::Rect{50, 50, 100, 100}));
    EXPECT_EQ(c.clips[3], (qzgdi::Rect{0, 0, 100, 100}));
    EXPECT_EQ(c.clips[4].x1 - c.clips[4].x0, 0);  // outside the window: nothing shows
}

TEST(StyleWalker, PictureWindowFallsBackToWhatIsDrawn) {
    const DlPoint line[] = {{10, 20}, {30, 60}};
    qzgdi::Recording r{qzgdi::rec::SetWindow{{0, 0, 0, 0}}, qzgdi::rec::Polyline{line}};
    EXPECT_EQ(PictureWindow(r), (qzgdi::Rect{10, 20, 30, 60}));
    qzgdi::Recording framed{qzgdi::rec::SetPictureFrame{{0, 0, 5, 5}}};
    framed.Append(r.records());
    EXPECT_EQ(PictureWindow(framed), (qzgdi::Rect{0, 0, 5, 5}));
    EXPECT_EQ(PictureWindow({}), (qzgdi::Rect{0, 0, 1, 1}));
}

}  // namespace
