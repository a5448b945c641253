// Arc orders: arc parameters, full arcs and arcs through three points, seen
// through the drawing calls a conversion makes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "gdf/gdf.h"
#include "zrecording/capture.h"
#include "setup/SetupBlock.h"
#include "support/case_name.h"
#include "support/conversion.h"
#include "support/gdf_writer.h"
#include "support/trace_lines.h"

using namespace zared;

namespace {

using Lines = std::vector<std::string>;
using zt::ByteString;
using zt::GdfWriter;
using zt::Real;

// The order lines that draw geometry or change the area state.
Lines GeometryLines(const GdfWriter &gdf) {
    // Status lines are kept along with the geometry, so an exact comparison also fails if a
    // conversion reports one that the test does not expect.
    return zt::LinesStartingWith(zt::Convert(gdf.Bytes()).OrderLines(),
                                 {"DlArc ", "DlFullArc ", "DlPolyline ", "DlBeginArea", "DlCloseFigure", "Status "});
}

// The window of 0 to 100 on both axes matters to the range cases below, which measure how far an
// arc may reach by the window's size.
GdfWriter Picture(bool floatFormat = false) {
    GdfWriter gdf(floatFormat);
    gdf.Header(0, 0, 100, 100);
    return gdf;
}

// A line at current position without points shows where the current position is.
void ShowCurrentPosition(GdfWriter &gdf) { gdf.Order(0x81); }

// The points are three x, y pairs. In an expected DlArc line come the centre, two axis ends, then
// the start and end points relative to the centre. For 0 0, 1 1, 2 0 the centre is 1 0, so start
// and end read -1 0 and 1 0. Turning from the first axis end to the second gives the direction of
// the arc.
struct ThreePointCase {
    const char *what;
    double p, q, r, s;  // arc parameters
    double points[6];
    std::string expected;
};

// Shown as its name where GoogleTest prints the parameter.
void PrintTo(const ThreePointCase &c, std::ostream *os) { *os << c.what; }

class ArcAtGivenPositionTest : public ::testing::TestWithParam<ThreePointCase> {};

TEST_P(ArcAtGivenPositionTest, DrawsTheArcOrFallsBackToThePolyline) {
    const ThreePointCase &c = GetParam();
    GdfWriter gdf = Picture();
    gdf.Order(0x22, gdf.Values({c.p, c.q, c.r, c.s}));
    const double *pt = c.points;
    gdf.Order(0xC6, gdf.Points({{pt[0], pt[1]}, {pt[2], pt[3]}, {pt[4], pt[5]}}));
    // Whether the arc or the polyline was drawn, the current position must end up at the third
    // point.
    ShowCurrentPosition(gdf);
    const std::string endPoint = "DlPolyline 1 " + Real(pt[4]) + " " + Real(pt[5]);
    EXPECT_EQ(GeometryLines(gdf), (Lines{c.expected, endPoint})) << c.what;
}

// An axis end at 200 is still drawn with a window of 100, one at 300 is not. Singular parameters
// have P * Q - R * S = 0. In the span case the centre lies about 450 million units below, so the
// arc covers under 0.01 degrees. In the next case the centre is at 1000 -62496 and the span is
// nearly two degrees, so it is the distance and not the angle that refuses it.
INSTANTIATE_TEST_SUITE_P(
    Cases, ArcAtGivenPositionTest,
    ::testing::Values(
        ThreePointCase{"clockwise: the axis ends change places", 1, 1, 0, 0, {0, 0, 1, 1, 2, 0},
                       "DlArc 1 0 1 1 2 0 -1 0 1 0"},
        ThreePointCase{"counter-clockwise", 1, 1, 0, 0, {0, 0, 1, -1, 2, 0}, "DlArc 1 0 2 0 1 1 -1 0 1 0"},
        ThreePointCase{"negative determinant", -1, 1, 0, 0, {0, 0, 10, 10, 20, 0},
                       "DlArc 10 0 20 0 10 -10 -10 0 10 0"},
        ThreePointCase{"elliptic parameters", 2, 1, 0, 0, {0, 0, 2, 1, 4, 0}, "DlArc 2 0 2 1 4 0 -2 0 2 0"},
        ThreePointCase{"axis end exactly twice the window away", 1, 1, 0, 0, {0, 0, 100, 100, 200, 0},
                       "DlArc 100 0 100 100 200 0 -100 0 100 0"},
        ThreePointCase{"collinear points", 1, 1, 0, 0, {0, 0, 1, 1, 2, 2}, "DlPolyline 3 0 0 1 1 2 2"},
        ThreePointCase{"start equals end", 1, 1, 0, 0, {0, 0, 5, 5, 0, 0}, "DlPolyline 3 0 0 5 5 0 0"},
        ThreePointCase{"singular parameters", 1, 1, 1, 1, {0, 0, 1, 1, 2, 0}, "DlPolyline 3 0 0 1 1 2 0"},
        ThreePointCase{"span below one degree", 1, 1, 0, 0, {-30000, 0, 0, 1, 30000, 0},
                       "DlPolyline 3 -30000 0 0 1 30000 0"},
        ThreePointCase{"centre too far", 1, 1, 0, 0, {0, 0, 1000, 8, 2000, 0}, "DlPolyline 3 0 0 1000 8 2000 0"},
        ThreePointCase{"axis end too far right", 1, 1, 0, 0, {0, 0, 150, 150, 300, 0},
                       "DlPolyline 3 0 0 150 150 300 0"},
        ThreePointCase{"axis end too far up", 1, 1, 0, 0, {-150, 150, 0, 300, 150, 150},
                       "DlPolyline 3 -150 150 0 300 150 150"}),
    zt::CaseName());

TEST(ArcRangeTest, AnArcWhoseGeometryIsNotANumberIsDrawnAsThePolyline) {
    // Parameters and points near the top of the float range overflow the
    // centre computation; the range test must refuse what comes out.
    const double big = std::ldexp(1.0, 232);
    // The float format is needed here, as the integer format cannot hold 2 to the power 232. The
    // points themselves are finite, so the fallback polyline can still carry them unchanged.
    GdfWriter gdf = Picture(true);
    gdf.Order(0x22, gdf.Values({big, big, 0, 0}));
    gdf.Order(0xC6, gdf.Points({{0, 0}, {big, big}, {2 * big, 0}}));
    const std::string b = Real(big), b2 = Real(2 * big);
    EXPECT_EQ(GeometryLines(gdf), (Lines{"DlPolyline 3 0 0 " + b + " " + b + " " + b2 + " 0"}));
}

TEST(ArcAtCurrentPositionTest, StartsAtTheCurrentPositionAndEndsAtTheLastPoint) {
    GdfWriter gdf = Picture();
    gdf.Order(0x21, gdf.Point(0, 0));
    gdf.Order(0x86, gdf.Points({{1, 1}, {2, 0}}));
    // This order has no start point of its own, so its centre at 3 0 shows that it began at 2 0,
    // where the first arc ended.
    gdf.Order(0x86, gdf.Points({{3, 1}, {4, 0}}));
    ShowCurrentPosition(gdf);
    EXPECT_EQ(GeometryLines(gdf),
              (Lines{"DlArc 1 0 1 1 2 0 -1 0 1 0", "DlArc 3 0 3 1 4 0 -1 0 1 0", "DlPolyline 1 4 0"}));
}

TEST(ArcAtCurrentPositionTest, FallsBackToThePolylineFromTheCurrentPosition) {
    GdfWriter gdf = Picture();
    gdf.Order(0x21, gdf.Point(5, 5));
    // The three points lie on one line. The order supplies only two of them, so the polyline has
    // to put the current position in front.
    gdf.Order(0x86, gdf.Points({{6, 6}, {7, 7}}));
    EXPECT_EQ(GeometryLines(gdf), (Lines{"DlPolyline 3 5 5 6 6 7 7"}));
}

TEST(FullArcTest, AtCurrentPositionScalesTheParametersAndKeepsThePosition) {
    GdfWriter gdf = Picture();
    gdf.Order(0x21, gdf.Point(50, 50));
    // No arc parameters are set, so the defaults apply, which act as 1, 1, 0, 0. The multiplier is
    // whole part and 256ths: 2 + 128/256 = 2.5. The axis ends at 52.5 are truncated to 52.
    gdf.Order(0x87, {0x02, 0x80});  // multiplier 2.5
    ShowCurrentPosition(gdf);
    EXPECT_EQ(GeometryLines(gdf), (Lines{"DlFullArc 50 50 52 50 50 52", "DlPolyline 1 50 50"}));
}

TEST(FullArcTest, AtGivenPositionTakesTheMultiplierAfterThePointInBothFormats) {
    for (bool floatFormat : {false, true}) {
        // The point is encoded differently in the two formats while the multiplier stays two
        // bytes, so reading it from a fixed offset would fail in one of them.
        GdfWriter gdf = Picture(floatFormat);
        // 1 + 128/256: the box ends lie 1.5 from the centre, truncated.
        gdf.Order(0xC7, zt::Join({gdf.Point(10, 20), {0x01, 0x80}}));
        ShowCurrentPosition(gdf);
        EXPECT_EQ(GeometryLines(gdf), (Lines{"DlFullArc 10 20 11 20 10 21", "DlPolyline 1 10 20"}))
            << (floatFormat ? "float format" : "integer format");
    }
}

TEST(FullArcTest, BoxIsTruncatedTowardZeroAndClampedToSixteenBits) {
    GdfWriter gdf = Picture();
    // The axis ends are centre + multiplier * (P, S) and centre + multiplier * (R, Q). Here 200 *
    // 255.996 is about 51199 and is held at 32767, and -200 gives -32768 in the same way, while
    // the ones become 255 and -255.
    gdf.Order(0x22, gdf.Values({200, -200, -1, 1}));
    gdf.Order(0x21, gdf.Point(0, 0));
    gdf.Order(0x87, {0xFF, 0xFF});  // multiplier 255.996...
    // Negative halves tell truncation from rounding down: -9.5 must become -9 and -10.5 must
    // become -10, where rounding down would give -10 and -11.
    gdf.Order(0x22, gdf.Values({1, 1, -1, -1}));
    gdf.Order(0x21, gdf.Point(-10, -10));
    gdf.Order(0x87, {0x00, 0x80});  // ends at -9.5 and -10.5
    EXPECT_EQ(GeometryLines(gdf),
              (Lines{"DlFullArc 0 0 32767 255 -255 -32768", "DlFullArc -10 -10 -9 -10 -10 -9"}));
}

TEST(SetArcParametersTest, UsesTheLinearPartOfTheModelTransformOnly) {
    GdfWriter gdf = Picture();
    // x' = 2x + 100, y' = y + 50.
    gdf.Order(0x24, zt::Join({{0x00, 0x00, 0x80, 0x0C}, gdf.Values({2, 100, 50})}));
    // P becomes 2 * 2 = 4 and Q stays 1, so the ends lie 4 right of and 1 above the moved centre
    // 100 50. Adding the translation to the parameters as well would put the first end at 204.
    gdf.Order(0x22, gdf.Values({2, 1, 0, 0}));
    gdf.Order(0xC7, zt::Join({gdf.Point(0, 0), {0x01, 0x00}}));
    EXPECT_EQ(GeometryLines(gdf), (Lines{"DlFullArc 100 50 104 50 100 51"}));
}

TEST(ArcAreaTest, ArcsAtGivenPositionAndFullArcsOpenAPendingAreaArcsAtCurrentPositionDoNot) {
    GdfWriter gdf = Picture();
    gdf.Order(0x68, {0xC0});  // begin area with boundary: pending
    // An arc from the current position is drawn without beginning the area, which therefore stays
    // pending for the next order.
    gdf.Order(0x86, gdf.Points({{1, 1}, {2, 0}}));
    gdf.Order(0xC6, gdf.Points({{0, 0}, {1, 1}, {2, 0}}));
    // A second arc with its own start point begins a new figure, so the previous one is closed
    // first.
    gdf.Order(0xC6, gdf.Points({{0, 0}, {1, 1}, {2, 0}}));
    gdf.Order(0x60);  // end area
    gdf.Order(0x68, {0xC0});
    // The new area is pending again, and a full arc begins it just as the 0xC6 order did. Its
    // centre 2 0 is where the last arc ended.
    gdf.Order(0x87, {0x01, 0x00});
    EXPECT_EQ(GeometryLines(gdf), (Lines{
                                      "DlArc 1 0 1 1 2 0 -1 0 1 0",
                                      "DlBeginArea",
                                      "DlArc 1 0 1 1 2 0 -1 0 1 0",
                                      "DlCloseFigure",
                                      "DlArc 1 0 1 1 2 0 -1 0 1 0",
                                      "DlBeginArea",
                                      "DlFullArc 2 0 3 0 2 1",
                                  }));
}

TEST(ArcAreaTest, ArcsAreDrawnWhileLinesAreInvisible) {
    GdfWriter gdf = Picture();
    gdf.Order(0x18, {0x08});  // invisible line type
    gdf.Order(0xC6, gdf.Points({{0, 0}, {1, 1}, {2, 0}}));
    // Collinear points, so the polyline that replaces an arc is covered too; it also leaves the
    // position at 2 2 for the full arc.
    gdf.Order(0xC6, gdf.Points({{0, 0}, {1, 1}, {2, 2}}));
    gdf.Order(0x87, {0x01, 0x00});
    EXPECT_EQ(GeometryLines(gdf),
              (Lines{"DlArc 1 0 1 1 2 0 -1 0 1 0", "DlPolyline 3 0 0 1 1 2 2", "DlFullArc 2 2 3 2 2 3"}));
}

TEST(FullArcTest, BoxValuesOutOfAnyRangeBecomeZeroOrTheNearestLimit) {
    // Values no picture reaches through its orders alone, given straight to
    // the handler.
    qzgdi::Capture capture;
    auto setup = std::make_unique<SetupBlock>();
    auto context = std::make_unique<GdfContext>();
    {
        setup->device = zt::CapturedDevice(capture);
        ASSERT_NE(setup->device, nullptr);
        // The context keeps a plain pointer; setup is declared first and so is destroyed after it.
        context->setup = setup.get();
        const double infinity = std::numeric_limits<double>::infinity();
        // The trace prints the ends as P S and then R Q, so the values appear in a different
        // order: not a number gives 0, 1e300 gives 32767, minus infinity gives -32768 and infinity
        // gives 32767.
        const double params[4] = {std::numeric_limits<double>::quiet_NaN(), infinity, -infinity, 1e300};
        std::copy(params, params + 4, context->arcParams);  // P' Q' R' S'
        const uint8_t multiplier[2] = {0x01, 0x00};
        // The multiplier is exactly 1 and the fresh context's position is 0 0, so neither changes
        // the values under test.
        FullArc(context.get(), multiplier, 0x87);
        DlDestroyDevice(setup->device);
    }
    EXPECT_EQ(zt::TraceLinesOf(capture.Records()), (Lines{"DlFullArc 0 0 0 32767 -32768 32767"}));
}

}  // namespace
