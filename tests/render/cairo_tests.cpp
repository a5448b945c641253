// The Cairo player drawn into pixels: where things land, what they look like.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "render_support.h"
#include "zrender/cairo_player.h"
#include "zrender/pdf_player.h"

namespace {

using namespace rendertest;
using qzgdi::Marker;

// Window 0..1000 both ways on a 480 x 480 page: device (x, y) is pixel
// (0.48 x, 480 - 0.48 y).
int Px(double x) { return int(x * 0.48); }
int Py(double y) { return int(480 - y * 0.48); }

zrender::Raster Draw(const qzgdi::Recording &picture, zrender::RenderOptions options = {}) {
    return zrender::RenderRaster(picture, options);
}

TEST(CairoPlayer, PageSizeFollowsTheWindowAndOptions) {
    struct Case {
        qzgdi::Rect window;
        int width, height;
        double dpi;
        int expectWidth, expectHeight;
    } cases[] = {
        {{0, 0, 1000, 1000}, 0, 0, 96, 480, 480},   // 5 inches at 96 dpi
        {{0, 0, 2000, 1000}, 0, 0, 96, 480, 240},   // aspect ratio kept
        {{0, 0, 1000, 2000}, 0, 0, 72, 180, 360},   // the larger side is 5 inches
        {{0, 0, 2000, 1000}, 200, 0, 96, 200, 100},  // one side given
        {{0, 0, 2000, 1000}, 0, 50, 96, 100, 50},
        {{500, 500, 0, 0}, 0, 0, 96, 480, 480},      // corners in either order
    };
    for (const Case &c : cases) {
        zrender::RenderOptions options;
        options.width = c.width;
        options.height = c.height;
        options.dpi = c.dpi;
        const zrender::Raster r = Draw(Picture(c.window), options);
        EXPECT_EQ(r.width, c.expectWidth) << c.window.x1 << "x" << c.window.y1;
        EXPECT_EQ(r.height, c.expectHeight) << c.window.x1 << "x" << c.window.y1;
    }
}

TEST(CairoPlayer, AreaLandsWithYUp) {
    const zrender::Raster r = Draw(Picture().Set(IntAttr::FillColor, 2).Set(IntAttr::AreaEdges, 0).Box(600, 600, 900, 900));
    ASSERT_EQ(r.width, 480);
    EXPECT_EQ(CountNot(r, Px(620), Py(880), Px(880), Py(620), kRed), 0);  // top right of the page
    EXPECT_EQ(CountNot(r, Px(620), Py(380), Px(880), Py(120), kWhite), 0);  // its mirror below stays white
    EXPECT_EQ(CountNot(r, Px(100), Py(880), Px(400), Py(620), kWhite), 0);
}

TEST(CairoPlayer, ViewingWindowClipsInEitherCornerOrder) {
    for (const qzgdi::Rect v : {qzgdi::Rect{0, 0, 500, 1000}, qzgdi::Rect{500, 1000, 0, 0}}) {
        const zrender::Raster r = Draw(Picture()
                                           .Viewing(v.x0, v.y0, v.x1, v.y1)
                                           .Set(IntAttr::FillColor, 2)
                                           .Set(IntAttr::AreaEdges, 0)
                                           .Box(100, 100, 900, 900));
        EXPECT_EQ(CountNot(r, Px(120), Py(880), Px(480), Py(120), kRed), 0);
        EXPECT_EQ(CountNot(r, Px(520), Py(880), Px(880), Py(120), kWhite), 0);
    }
}

TEST(CairoPlayer, AreaFiguresFillEvenOdd) {
    // An outer square with a square hole, the hole as a second figure.
    const zrender::Raster r = Draw(Picture().Set(IntAttr::FillColor, 2).Set(IntAttr::AreaEdges, 0).Area({
        {{100, 100}, {900, 100}, {900, 900}, {100, 900}},
        {{300, 300}, {700, 300}, {700, 700}, {300, 700}},
    }));
    EXPECT_EQ(CountNot(r, Px(350), Py(650), Px(650), Py(350), kWhite), 0);  // the hole
    EXPECT_EQ(CountNot(r, Px(120), Py(880), Px(280), Py(120), kRed), 0);   // the ring
}

TEST(CairoPlayer, AreaEdgesUseTheBorderAttributes) {
    Picture p;
    p.Set(IntAttr::FillStyle, 4).Set(IntAttr::BorderColor, 1).Set(RealAttr::BorderWidth, 4).Set(IntAttr::AreaEdges, 1);
    p.Box(200, 200, 800, 800);
    const zrender::Raster r = Draw(p);
    EXPECT_GT(CountNear(r, Px(190), Py(600), Px(210), Py(400), kBlue), 30);  // left edge, blue
    EXPECT_EQ(CountNot(r, Px(250), Py(750), Px(750), Py(250), kWhite), 0);   // empty interior

    const zrender::Raster off = Draw(Picture().Set(IntAttr::FillStyle, 4).Set(IntAttr::AreaEdges, 0).Box(200, 200, 800, 800));
    EXPECT_EQ(CountNot(off, 0, 0, 479, 479, kWhite), 0);
}

TEST(CairoPlayer, EndAreaWithoutAreaDrawsNothing) {
    const zrender::Raster r =
        Draw(Picture().Set(IntAttr::FillColor, 2).Bare(Marker::EndArea).Bare(Marker::CloseFigure).Bare(Marker::EndArea));
    EXPECT_EQ(CountNot(r, 0, 0, 479, 479, kWhite), 0);
}

TEST(CairoPlayer, LineStylesLeaveGapsAlongTheLine) {
    struct Case {
        int32_t style;
        bool gaps;
    } cases[] = {{1, false}, {2, true}, {3, true}, {4, true}, {5, true}, {-2, true}, {-3, true}, {99, false}};
    for (const Case &c : cases) {
        const zrender::Raster r = Draw(Picture()
                                           .Set(IntAttr::LineColor, 2)
                                           .Set(RealAttr::LineWidth, 3)
                                           .Set(IntAttr::LineStyle, c.style)
                                           .Line({{100, 500}, {900, 500}}));
        const int y = Py(500);
        const int inked = CountNear(r, Px(150), y, Px(850), y, kRed, 64);
        const int span = Px(850) - Px(150) + 1;
        EXPECT_GT(inked, span / 6) << "style " << c.style;
        if (c.gaps) EXPECT_LT(inked, span * 9 / 10) << "style " << c.style;
        else EXPECT_EQ(inked, span) << "style " << c.style;
    }
}

// The points of a polyline through `corners`, each side cut into `pieces`.
std::vector<DlPoint> Subdivided(const std::vector<DlPoint> &corners, int pieces) {
    std::vector<DlPoint> points{corners.front()};
    for (size_t i = 1; i < corners.size(); ++i)
        for (int k = 1; k <= pieces; ++k) {
            const double t = double(k) / pieces;
            points.push_back({corners[i - 1].x + (corners[i].x - corners[i - 1].x) * t,
                              corners[i - 1].y + (corners[i].y - corners[i - 1].y) * t});
        }
    return points;
}

// Borders of thousands of points are stroked a piece at a time: the same
// corners, dashes and shading as the few points of the same shape give.
TEST(CairoPlayer, BordersOfManyPointsLookAsTheirFewPoints) {
    const std::vector<DlPoint> bend{{100, 150}, {150, 850}, {850, 800}, {900, 200}};
    const std::vector<DlPoint> square{{200, 200}, {800, 200}, {800, 800}, {200, 800}};
    for (int32_t style : {1, 2, 5}) {
        auto line = [&](std::vector<DlPoint> points) {
            return Draw(Picture()
                            .Set(IntAttr::LineColor, 2)
                            .Set(RealAttr::LineWidth, 6)
                            .Set(IntAttr::LineStyle, style)
                            .Line(std::move(points)));
        };
        const Diff d = Compare(line(bend), line(Subdivided(bend, 1500)), 64);
        EXPECT_LE(d.differing, 40) << "line style " << style;
    }
    // Solid, dots, hatch; over 10,000 points an image's area goes through the player's own coverage.
    for (auto [fill, pieces] : {std::pair{1, 1200}, {2, 1200}, {3, 1200}, {1, 4000}, {2, 4000}, {3, 4000}}) {
        auto area = [&](std::vector<DlPoint> points) {
            return Draw(Picture()
                            .Set(IntAttr::FillStyle, fill)
                            .Set(IntAttr::FillColor, 3)
                            .Set(IntAttr::BorderColor, 1)
                            .Set(RealAttr::BorderWidth, 6)
                            .Set(IntAttr::AreaEdges, 1)
                            .Area({std::move(points)}));
        };
        std::vector<DlPoint> many = Subdivided(square, pieces);
        many.pop_back();  // the closing side is the figure's own
        const Diff d = Compare(area(square), area(many), 64);
        EXPECT_LE(d.differing, 40) << "fill style " << fill << ", " << many.size() << " points";
    }
}

TEST(CairoPlayer, LineWidthIsAMultipleOfTheNominalWidth) {
    // Nominal width: 1000 / 500 = 2 units, about 1 pixel; width 10 is about 10 pixels.
    const zrender::Raster r =
        Draw(Picture().Set(IntAttr::LineColor, 2).Set(RealAttr::LineWidth, 10).Line({{500, 100}, {500, 900}}));
    const int inked = CountNear(r, Px(400), Py(500), Px(600), Py(500), kRed, 64);
    EXPECT_GE(inked, 8);
    EXPECT_LE(inked, 12);
    const zrender::Raster hair =
        Draw(Picture().Set(IntAttr::LineColor, 2).Set(RealAttr::LineWidth, 0).Line({{500.5, 100}, {500.5, 900}}));
    EXPECT_GE(CountNot(hair, Px(400), Py(500), Px(600), Py(500), kWhite), 1);
    EXPECT_LE(CountNot(hair, Px(400), Py(500), Px(600), Py(500), kWhite), 2);
}

TEST(CairoPlayer, HatchGapsShowBeneathOrTakeTheBackground) {
    for (const int32_t mode : {1, 0}) {  // transparent, then opaque
        Picture p;
        p.Set(IntAttr::FillColor, 1).Set(IntAttr::AreaEdges, 0).Box(100, 100, 900, 900);  // blue beneath
        p.Set(IntAttr::BackgroundMode, mode).Set(IntAttr::FillStyle, 3).Set(IntAttr::FillHatch, 1);
        p.Set(IntAttr::FillColor, 2).Box(200, 200, 800, 800);
        const zrender::Raster r = Draw(p);
        const int x = Px(500);
        const int red = CountNear(r, x, Py(780), x, Py(220), kRed, 64);
        const int gap = CountNear(r, x, Py(780), x, Py(220), mode == 1 ? kBlue : kWhite, 64);
        EXPECT_GT(red, 10) << "mode " << mode;
        EXPECT_GT(gap, 100) << "mode " << mode;
        // Horizontal lines: a row through a line is red all along.
        int lineRow = -1;
        for (int y = Py(780); y <= Py(220) && lineRow < 0; ++y)
            if (ChannelDiff(r.At(x, y), kRed) < 40) lineRow = y;
        ASSERT_GE(lineRow, 0);
        EXPECT_GT(CountNear(r, Px(220), lineRow, Px(780), lineRow, kRed, 100), (Px(780) - Px(220)) * 9 / 10);
    }
}

TEST(CairoPlayer, HatchDirections) {
    // Sample a small square; rising diagonals are constant along (1, -1) in
    // pixel rows (y down), falling ones along (1, 1).
    struct Case {
        int32_t hatch;
        int dx, dy;  // a pixel step that stays on the same line
    } cases[] = {{1, 1, 0}, {2, 0, 1}, {3, 1, -1}, {4, 1, 1}, {-13, 1, -1}, {-14, 1, 1}};
    for (const Case &c : cases) {
        Picture p;
        p.Set(IntAttr::FillStyle, 3).Set(IntAttr::FillHatch, c.hatch).Set(IntAttr::FillColor, 2);
        p.Set(IntAttr::AreaEdges, 0).Box(0, 0, 1000, 1000);
        const zrender::Raster r = Draw(p);
        int inked = 0, agree = 0;
        for (int y = 200; y < 280; ++y)
            for (int x = 200; x < 280; ++x) {
                const bool a = ChannelDiff(r.At(x, y), kRed) < 60;
                const bool b = ChannelDiff(r.At(x + 3 * c.dx, y + 3 * c.dy), kRed) < 60;
                inked += a;
                agree += a && b;
            }
        EXPECT_GT(inked, 200) << "hatch " << c.hatch;
        EXPECT_GT(agree, inked * 8 / 10) << "hatch " << c.hatch;
    }
}

TEST(CairoPlayer, DotShadingsGetDenserWithTheIndex) {
    int previous = 0;
    for (int32_t index = 1; index <= 7; ++index) {
        Picture p;
        p.Set(IntAttr::FillStyle, 2).Set(IntAttr::FillPattern, index).Set(IntAttr::FillColor, 2);
        p.Set(IntAttr::AreaEdges, 0).Box(0, 0, 1000, 1000);
        const zrender::Raster r = Draw(p);
        const int inked = CountNot(r, 100, 100, 299, 299, kWhite, 40);
        EXPECT_GT(inked, previous) << "index " << index;
        EXPECT_LT(inked, 200 * 200) << "index " << index;
        previous = inked;
    }
}

TEST(CairoPlayer, MixModes) {
    const auto overlap = [](int32_t mix) {
        Picture p;
        p.Set(IntAttr::AreaEdges, 0).Set(IntAttr::FillColor, 1).Box(100, 100, 600, 600);
        p.Set(IntAttr::MixMode, mix).Set(IntAttr::FillColor, 2).Box(400, 400, 900, 900);
        return Draw(p);
    };
    const zrender::Raster over = overlap(3), orMix = overlap(7), under = overlap(12), xorMix = overlap(6);
    const int x = Px(500), y = Py(500), onlyRedX = Px(800), onlyRedY = Py(800);
    EXPECT_EQ(over.At(x, y), kRed);
    EXPECT_EQ(orMix.At(x, y), kMagenta);  // blue OR red
    EXPECT_EQ(under.At(x, y), kBlue);     // red went beneath the blue
    EXPECT_EQ(under.At(onlyRedX, onlyRedY), kRed);
    EXPECT_EQ(xorMix.At(onlyRedX, onlyRedY), kRed);  // the nearest effect: never lost
}

TEST(CairoPlayer, PaperAndScreenLooks) {
    // Index 7 draws black on paper, white on a screen; index 8 is the page.
    Picture p;
    p.Set(IntAttr::AreaEdges, 0).Set(IntAttr::FillColor, 7).Box(100, 100, 400, 900);
    p.Set(IntAttr::FillColor, 8).Box(600, 100, 900, 900);
    const zrender::Raster paper = Draw(p);
    zrender::RenderOptions dark;
    dark.background = {0, 0, 0};
    const zrender::Raster screen = Draw(p, dark);
    EXPECT_EQ(paper.At(Px(250), Py(500)), kBlack);
    EXPECT_EQ(paper.At(Px(750), Py(500)), kWhite);
    EXPECT_EQ(paper.At(Px(50), Py(50)), kWhite);
    EXPECT_EQ(screen.At(Px(250), Py(500)), kWhite);
    EXPECT_EQ(screen.At(Px(750), Py(500)), kBlack);
    EXPECT_EQ(screen.At(Px(50), Py(50)), kBlack);
    // A palette entry redefined later (an image palette) draws as sent, in either look.
    p.Palette(7, {{255, 0, 0}}).Set(IntAttr::FillColor, 7).Box(450, 450, 550, 550);
    EXPECT_EQ(Draw(p).At(Px(500), Py(500)), kRed);
}

TEST(CairoPlayer, MarkersAreCentredOnTheirPoints) {
    for (const int32_t code : {1, 2, 3, 4, 5, -6, -7, -10, -11, -14, 0, 77}) {
        Picture p;
        p.Set(IntAttr::MarkerColor, 2).Set(IntAttr::MarkerSymbol, code).Set(RealAttr::MarkerSize, 100);
        p.Markers({{250, 250}, {750, 750}});
        const zrender::Raster r = Draw(p);
        // 100 units across: within 50 units (24 pixels) of each point.
        const int near1 = CountNot(r, Px(195), Py(305), Px(305), Py(195), kWhite);
        const int near2 = CountNot(r, Px(695), Py(805), Px(805), Py(695), kWhite);
        const int all = CountNot(r, 0, 0, 479, 479, kWhite);
        EXPECT_GT(near1, 3) << "marker " << code;
        EXPECT_EQ(near1, near2) << "marker " << code;
        EXPECT_EQ(near1 + near2, all) << "marker " << code;
    }
}

TEST(CairoPlayer, ArcsRunWithIncreasingParameter) {
    // Circle of radius 400 about the centre, from E1 (east) to E2 (north):
    // the quarter in the top right only.
    const auto draw = [](DlPoint start, DlPoint end) {
        return Draw(Picture()
                        .Set(IntAttr::LineColor, 2)
                        .Set(RealAttr::LineWidth, 3)
                        .Arc({500, 500}, {900, 500}, {500, 900}, start, end));
    };
    const zrender::Raster quarter = draw({400, 0}, {0, 400});
    EXPECT_GT(CountNot(quarter, Px(520), Py(950), Px(950), Py(520), kWhite), 50);
    EXPECT_EQ(CountNot(quarter, 0, Py(480), 479, 479, kWhite), 0);  // lower half empty
    EXPECT_EQ(CountNot(quarter, 0, 0, Px(480), 479, kWhite), 0);    // left half empty
    // From north to east with t increasing: three quarters, the top right left out.
    const zrender::Raster rest = draw({0, 400}, {400, 0});
    EXPECT_EQ(CountNot(rest, Px(600), Py(950), Px(950), Py(600), kWhite), 0);
    EXPECT_GT(CountNot(rest, 0, Py(480), 479, 479, kWhite), 100);
}

TEST(CairoPlayer, FullArcAndArcJoinAreaFigures) {
    // A filled ellipse with conjugate half-axes, and a half disc closed by a line.
    Picture p;
    p.Set(IntAttr::FillColor, 2).Set(IntAttr::AreaEdges, 0);
    p.Bare(Marker::BeginArea).FullArc({250, 500}, 450, 500, 250, 600).Bare(Marker::EndArea);
    p.Bare(Marker::BeginArea).Line({{600, 500}}).Arc({750, 500}, {900, 500}, {750, 650}, {-150, 0}, {150, 0});
    p.Bare(Marker::EndArea);
    const zrender::Raster r = Draw(p);
    EXPECT_EQ(r.At(Px(250), Py(500)), kRed);
    EXPECT_EQ(r.At(Px(420), Py(500)), kRed);
    EXPECT_EQ(r.At(Px(250), Py(580)), kRed);
    EXPECT_EQ(r.At(Px(250), Py(640)), kWhite);
    // From west (t = pi) to east (2 pi) through south: the lower half.
    EXPECT_EQ(r.At(Px(750), Py(450)), kRed);
    EXPECT_EQ(r.At(Px(750), Py(550)), kWhite);
}

TEST(CairoPlayer, TextDrawsInItsPlace) {
    Picture p;
    p.Fonts({"Swiss:Helvetica"}).Set(IntAttr::SelectFont, 1).Set(IntAttr::TextColor, 7);
    p.Set(RealAttr::CharHeight, 100).Text({100, 600}, "HELLO");
    const zrender::Raster r = Draw(p);
    // Capitals 100 units high above the baseline at 600, running right from 100.
    EXPECT_GT(CountDark(r, Px(100), Py(700), Px(500), Py(600)), 300);
    EXPECT_EQ(CountDark(r, 0, Py(560), 479, 479), 0);  // nothing below the baseline
    EXPECT_EQ(CountDark(r, 0, 0, Px(90), 479), 0);     // nothing left of the start
    EXPECT_EQ(CountDark(r, 0, 0, 479, Py(730)), 0);    // nothing above the capitals
}

TEST(CairoPlayer, TextAlignmentAndAngle) {
    const auto draw = [](int32_t h, int32_t v, double baseX, double baseY) {
        Picture p;
        p.Set(RealAttr::CharHeight, 80).Align(h, v).Angle(-baseY, baseX, baseX, baseY);
        return Draw(p.Text({500, 500}, "HHHH"));
    };
    // Horizontal: left starts at the point, right ends there, centre straddles it.
    const zrender::Raster left = draw(1, 0, 1, 0), right = draw(3, 0, 1, 0), centre = draw(2, 0, 1, 0);
    EXPECT_EQ(CountDark(left, 0, 0, Px(490), 479), 0);
    EXPECT_EQ(CountDark(right, Px(510), 0, 479, 479), 0);
    EXPECT_GT(CountDark(centre, 0, 0, Px(490), 479), 50);
    EXPECT_GT(CountDark(centre, Px(510), 0, 479, 479), 50);
    // Vertical: top hangs the text below the point, base sits on it.
    const zrender::Raster top = draw(1, 1, 1, 0), base = draw(1, 4, 1, 0);
    EXPECT_EQ(CountDark(top, 0, 0, 479, Py(510)), 0);
    EXPECT_EQ(CountDark(base, 0, Py(490), 479, 479), 0);
    // Baseline pointing up: the text climbs from the point.
    const zrender::Raster up = draw(1, 0, 0, 1);
    EXPECT_GT(CountDark(up, Px(400), Py(900), Px(510), Py(520)), 100);
    EXPECT_EQ(CountDark(up, 0, Py(480), 479, 479), 0);
    EXPECT_EQ(CountDark(up, Px(520), 0, 479, 479), 0);
}

TEST(CairoPlayer, FittedTextSpansItsWidth) {
    for (const double width : {200.0, 800.0}) {
        Picture p;
        p.Fitted(width, 80, {100, 500}, "Wide");
        const zrender::Raster r = Draw(p);
        int firstX = 480, lastX = -1;
        for (int x = 0; x < 480; ++x)
            if (CountDark(r, x, 0, x, 479) > 0) firstX = std::min(firstX, x), lastX = x;
        EXPECT_NEAR(firstX, Px(100), 4) << width;
        // The advance spans the width; the last letter's side bearing may stay blank.
        EXPECT_NEAR(lastX, Px(100 + width), 2 + width * 0.48 * 0.03) << width;
    }
}

TEST(CairoPlayer, ImagePixelsLandTopLeftFirst) {
    // 2 x 2 one-bit image over the square 0..1000 with its first corner at
    // the top left: bits 1 0 / 0 1 with palette 0 = red, 1 = blue.
    Picture p;
    p.Palette(0, {{255, 0, 0}, {0, 0, 255}});
    p.Image({0, 1000, 1000, 0}, 2, 2, -1, {0x80, 0, 0, 0, 0x40, 0, 0, 0});
    const zrender::Raster r = Draw(p);
    EXPECT_EQ(r.At(Px(250), Py(750)), kBlue);  // top left: bit set
    EXPECT_EQ(r.At(Px(750), Py(750)), kRed);
    EXPECT_EQ(r.At(Px(250), Py(250)), kRed);
    EXPECT_EQ(r.At(Px(750), Py(250)), kBlue);

    // Four bits a pixel, high nibble first, palette entries as current when drawn.
    Picture q;
    q.Palette(0, {{0, 0, 0}, {255, 0, 0}, {0, 255, 0}, {0, 0, 255}});
    q.Image({0, 1000, 1000, 500}, 3, 1, -4, {0x12, 0x30, 0, 0});
    const zrender::Raster r4 = Draw(q);
    EXPECT_EQ(r4.At(Px(150), Py(750)), kRed);
    EXPECT_EQ(r4.At(Px(500), Py(750)), kGreen);
    EXPECT_EQ(r4.At(Px(850), Py(750)), kBlue);
    EXPECT_EQ(r4.At(Px(500), Py(250)), kWhite);
}

TEST(CairoPlayer, BadRecordsNeverStopThePicture) {
    const double nan = std::numeric_limits<double>::quiet_NaN(), inf = std::numeric_limits<double>::infinity();
    std::vector<Picture> pictures;
    pictures.emplace_back(qzgdi::Rect{nan, 0, inf, 1});
    pictures.emplace_back(qzgdi::Rect{0, 0, 0, 0});
    pictures.emplace_back(qzgdi::Rect{0, 0, 1e300, 1e-300});
    pictures.emplace_back();
    Picture &p = pictures.back();
    p.Set(RealAttr::LineWidth, 1e300).Line({{nan, 0}, {0, inf}, {-1e300, 1e300}, {500, 500}, {1e12, -1e12}});
    p.Set(RealAttr::LineWidth, 1).Set(IntAttr::LineStyle, 2).Line({{0, 0}, {1e15, 1}});
    p.Set(RealAttr::MarkerSize, nan).Markers({{nan, nan}, {1e300, 0}});
    p.Set(RealAttr::MarkerSize, 1e300).Markers({{500, 500}});
    p.Set(RealAttr::CharHeight, 1e300).Text({500, 500}, "x").Set(RealAttr::CharHeight, 0).Text({1, 1}, "y");
    p.Set(RealAttr::CharHeight, 20).Angle(0, 0, 0, 0).Set(RealAttr::CharShear, inf).Text({500, 500}, "z");
    p.Angle(nan, 1, 1, nan).Fitted(nan, nan, {500, 500}, "w").Fitted(1e300, 1, {0, 0}, "v");
    p.FullArc({nan, 0}, 1, 2, 3, 4).FullArc({500, 500}, 500, 500, 500, 500);
    p.FullArc({500, 500}, 32767, -32768, -32768, 32767);
    p.Arc({0, 0}, {0, 0}, {0, 0}, {0, 0}, {0, 0}).Arc({0, 0}, {1, 1}, {2, 2}, {1, 1}, {-1, -1});
    p.Set(IntAttr::FillStyle, 3).Set(IntAttr::FillHatch, 1).Area({{{0, 0}, {1e200, 0}, {0, 1e200}}});
    p.Set(IntAttr::FillStyle, 2).Set(IntAttr::FillPattern, 99).Area({{{nan, 0}}, {}, {{1, 1}}});
    p.Bare(Marker::BeginArea).Bare(Marker::BeginArea).Line({{0, 0}, {10, 10}, {0, 10}});  // left open
    p.Image({0, 0, 0, 0}, 1000000, 1000000, -1, {1, 2, 3});
    p.Image({nan, 0, 1, 1}, 8, 1, -4, {1, 2, 3, 4});
    p.Image({0, 100, 100, 0}, 2, 50, -4, {0x12, 0, 0, 0});  // fewer rows than said
    p.Image({0, 100, 100, 0}, 2, 1, 7, {0x12, 0, 0, 0});
    p.Viewing(nan, 0, 1, 1).Viewing(5, 5, 5, 5).Viewing(2000, 2000, 3000, 3000).Line({{0, 0}, {1000, 1000}});
    p.Palette(-5, {{-1, 999, 128}}).Palette(250, std::vector<qzgdi::Rgb>(100)).Set(IntAttr::LineColor, -7);
    p.Set(IntAttr::SelectFont, 9999).Text({100, 100}, std::string("\x01\x00\xff\x81", 4));

    for (const Picture &picture : pictures) {
        const zrender::Raster r = Draw(picture);
        EXPECT_GT(r.width, 0);
        EXPECT_GT(r.height, 0);
        for (const zrender::RenderOutput &out :
             {zrender::RenderCairo(picture, zrender::CairoFormat::Png), zrender::RenderPdf(picture)}) {
            EXPECT_TRUE(out.ok()) << out.error;
            EXPECT_FALSE(out.bytes.empty());
        }
    }
}

}  // namespace
