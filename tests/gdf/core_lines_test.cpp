// Lines, relative lines, markers and the current position, with the area
// steps the line orders take.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <sstream>

#include "core_helpers.h"
#include "support/case_name.h"

namespace {

using namespace core_test;
using ::testing::ElementsAreArray;

// Builds small pictures out of order bytes, converts them and compares the recorded drawing calls
// in full and in order. A LineCase pairs a function that appends orders with the calls expected
// from them, and the rows of both suites, lines and areas, run through the one body of
// LineOrderTest. The current position leaves no call of its own, so many rows end with Mark, whose
// one-point polyline reveals it. The later tests cover the longest orders, with their expected
// text made by PolylineOf, and the order in which relative offsets are summed.
struct LineCase {
    const char *what;
    std::function<void(GdfWriter &)> orders;
    Lines expected;
    // Stands last with a default so that rows in the integer format can leave it out. It must
    // match the coordinates the row writes, because the header made from it decides how they are
    // read.
    bool floatFormat = false;
};

// Shown as its name where GoogleTest prints the parameter.
void PrintTo(const LineCase &c, std::ostream *os) { *os << c.what; }

// A line at current position without points shows the current position.
void Mark(GdfWriter &gdf) { gdf.Order(0x81); }

class LineOrderTest : public ::testing::TestWithParam<LineCase> {};

TEST_P(LineOrderTest, MakesTheseCalls) {
    const LineCase &c = GetParam();
    GdfWriter gdf = Picture(c.floatFormat);
    c.orders(gdf);
    // The closing zeros are read as filler and empty orders, so they add nothing to the expected
    // calls.
    gdf.Raw({0x00, 0x00, 0x00});
    EXPECT_THAT(OrderLines(gdf), ElementsAreArray(c.expected));
}

INSTANTIATE_TEST_SUITE_P(
    Lines, LineOrderTest,
    ::testing::Values(
        LineCase{"given position",
                 [](GdfWriter &g) {
                     // The order carries its own start, so the position before it plays no part.
                     // Its last point (-5, 6) becomes the current position, which is what Mark
                     // then shows.
                     g.Order(0xC1, g.Points({{1, 2}, {3, 4}, {-5, 6}}));
                     Mark(g);
                 },
                 {"DlPolyline 3 1 2 3 4 -5 6", "DlPolyline 1 -5 6"}},
        LineCase{"given position in float format",
                 [](GdfWriter &g) {
                     g.Order(0xC1, g.Points({{1.5, 2}, {-3.25, 4}}));
                     Mark(g);
                 },
                 {"DlPolyline 2 1.5 2 -3.25 4", "DlPolyline 1 -3.25 4"}, true},
        LineCase{"one point moves only",
                 [](GdfWriter &g) {
                     // A single point makes no line: the one expected call comes from Mark, which
                     // shows that the position still moved to (7, 8).
                     g.Order(0xC1, g.Point(7, 8));
                     Mark(g);
                 },
                 {"DlPolyline 1 7 8"}},
        LineCase{"no whole point changes nothing",
                 [](GdfWriter &g) {
                     g.Order(0x21, g.Point(7, 8));
                     // A point in the integer format takes four bytes and here are three. The
                     // position set just before must survive, so Mark still prints 7 8.
                     g.Order(0xC1, {0x00, 0x01, 0x00});
                     Mark(g);
                 },
                 {"DlPolyline 1 7 8"}},
        LineCase{"leftover bytes are ignored",
                 [](GdfWriter &g) { g.Order(0xC1, zt::Join({g.Points({{1, 1}, {2, 2}}), {0x00, 0x09, 0x00}})); },
                 {"DlPolyline 2 1 1 2 2"}},
        LineCase{"current position",
                 [](GdfWriter &g) {
                     g.Order(0x21, g.Point(10, 20));
                     g.Order(0x81, g.Points({{30, 40}, {50, 60}}));
                     Mark(g);
                 },
                 {"DlPolyline 3 10 20 30 40 50 60", "DlPolyline 1 50 60"}},
        LineCase{"current position is not transformed again",
                 [](GdfWriter &g) {
                     g.Order(0x24, {0x00, 0x00, 0x00, 0x08, 0x00, 0x64});  // shift x by 100
                     g.Order(0x21, g.Point(10, 20));
                     // The position is kept already shifted, as (110, 20). Shifting it again on
                     // use would start the line at 210, while the new point 30 is shifted once, to
                     // 130.
                     g.Order(0x81, g.Point(30, 40));
                 },
                 {"DlPolyline 2 110 20 130 40"}},
        LineCase{"invisible line type moves without drawing",
                 [](GdfWriter &g) {
                     // Under this line type Mark would draw nothing, so the row ends with a marker
                     // instead. The position goes (2, 2), (3, 3), then 4 + 1 = 5 and 5 + 1 = 6 in
                     // both coordinates, and the marker at 6 6 proves that the four silent orders
                     // moved it.
                     g.Order(0x18, {0x08});
                     g.Order(0xC1, g.Points({{1, 1}, {2, 2}}));
                     g.Order(0x81, g.Point(3, 3));
                     g.Order(0xE1, zt::Join({g.Point(4, 4), {1, 1}}));
                     g.Order(0xA1, {1, 1});
                     g.Order(0x82);
                 },
                 {"DlSetAreaEdges 0", "DlSetLineStyle 1", "DlSetBorderStyle 1", "DlPolymarker 1 6 6"}},
        LineCase{"relative line at given position adds offsets in picture units",
                 [](GdfWriter &g) {
                     g.Order(0x24, {0x00, 0x00, 0x80, 0x00, 0x00, 0x02});  // x doubled
                     // Offsets are signed bytes, so 0xFF is -1. From (10, 10) the points are (15,
                     // 10) and (14, 13), and doubling x gives 30 10 and 28 13. The single byte
                     // 0x07 makes no pair and is dropped.
                     g.Order(0xE1, zt::Join({g.Point(10, 10), {0x05, 0x00, 0xFF, 0x03}, {0x07}}));
                     Mark(g);
                 },
                 {"DlPolyline 3 20 10 30 10 28 13", "DlPolyline 1 28 13"}},
        LineCase{"relative line at given position with the start point alone",
                 [](GdfWriter &g) {
                     // With no offsets after it the start point only moves the position. Compare
                     // 0xA1 without offsets, further down, which does draw a one-point line.
                     g.Order(0xE1, g.Point(10, 10));
                     Mark(g);
                 },
                 {"DlPolyline 1 10 10"}},
        LineCase{"relative line at given position without a start point",
                 [](GdfWriter &g) {
                     g.Order(0x21, g.Point(5, 5));
                     g.Order(0xE1, {0x00, 0x01, 0x00});
                     Mark(g);
                 },
                 {"DlPolyline 1 5 5"}},
        LineCase{"relative line at current position with the scaled transform",
                 [](GdfWriter &g) {
                     // The identity scaled by 2 in y, as picture units of 2 : 1 leave it.
                     g.Order(0x24, {0x00, 0x00, 0x84, 0x00, 0x00, 0x01, 0x00, 0x02});
                     g.Order(0x21, g.Point(100, 50));
                     // The position (100, 50) is held as (100, 100) once y is doubled. The offset
                     // (0, 10) goes through the same scaling and adds 20, which ends the line at y
                     // = 120.
                     g.Order(0xA1, {0x00, 0x0A});
                     Mark(g);
                 },
                 {"DlPolyline 2 100 100 100 120", "DlPolyline 1 100 120"}},
        LineCase{"relative line at current position without offsets draws the position",
                 [](GdfWriter &g) {
                     g.Order(0x21, g.Point(3, 4));
                     // One byte is half an offset pair, so no offset is read and the line consists
                     // of the current position alone.
                     g.Order(0xA1, {0x05});
                 },
                 {"DlPolyline 1 3 4"}},
        LineCase{"markers at given position",
                 [](GdfWriter &g) {
                     g.Order(0xC2, g.Points({{1, 2}, {3, 4}}));
                     Mark(g);
                 },
                 {"DlPolymarker 2 1 2 3 4", "DlPolyline 1 3 4"}},
        LineCase{"marker at given position without a whole point",
                 [](GdfWriter &g) {
                     g.Order(0x21, g.Point(5, 6));
                     // The marker call is made even with a count of zero, unlike a line order
                     // without a whole point, which makes no call. The position stays at (5, 6).
                     g.Order(0xC2, {0x00});
                     Mark(g);
                 },
                 {"DlPolymarker 0", "DlPolyline 1 5 6"}},
        LineCase{"markers at current position include it",
                 [](GdfWriter &g) {
                     g.Order(0x21, g.Point(5, 6));
                     g.Order(0x82);
                     // The old position comes first in the list and the last new point becomes the
                     // position, so this call has two markers although the order holds one point.
                     g.Order(0x82, g.Point(7, 8));
                     Mark(g);
                 },
                 {"DlPolymarker 1 5 6", "DlPolymarker 2 5 6 7 8", "DlPolyline 1 7 8"}}),
    zt::CaseName());

// ---- areas ----

INSTANTIATE_TEST_SUITE_P(
    Areas, LineOrderTest,
    ::testing::Values(
        LineCase{"open area: given-position lines close the figure first",
                 [](GdfWriter &g) {
                     // With 0x80 the area begins at once. From then on 0xC1 and 0xE1 start a new
                     // figure and so close the one before, even when it is still empty, while 0x81
                     // and 0xA1 carry on from the current position and close nothing.
                     g.Order(0x68, {0x80});
                     g.Order(0xC1, g.Points({{1, 1}, {2, 2}}));
                     g.Order(0x81, g.Point(3, 3));
                     g.Order(0xE1, zt::Join({g.Point(4, 4), {1, 0}}));
                     g.Order(0xA1, {0, 1});
                 },
                 {"DlSetAreaEdges 0", "DlBeginArea", "DlCloseFigure", "DlPolyline 2 1 1 2 2",
                  "DlPolyline 2 2 2 3 3", "DlCloseFigure", "DlPolyline 2 4 4 5 4", "DlPolyline 2 5 4 5 5"}},
        LineCase{"open area: invisible lines still bound the figure",
                 [](GdfWriter &g) {
                     g.Order(0x18, {0x09});
                     g.Order(0x68, {0x80});
                     // Outside an area this line type suppresses the call. Here the polyline must
                     // still be made, or the area would lose part of its outline. It starts at (0,
                     // 0), where the position stands in a new picture.
                     g.Order(0x81, g.Point(3, 3));
                 },
                 {"DlSetAreaEdges 0", "DlSetLineStyle 1", "DlSetBorderStyle 1", "DlSetAreaEdges 0", "DlBeginArea",
                  "DlPolyline 2 0 0 3 3"}},
        LineCase{"pending area: opened by a line at given position",
                 [](GdfWriter &g) {
                     // With 0xC0 the edges are switched on and DlBeginArea is put off. The
                     // relative line and the marker that follow are drawn before the area begins,
                     // and the 0xC1 line opens it. No DlCloseFigure precedes that line, as the
                     // figure has only just started.
                     g.Order(0x68, {0xC0});
                     g.Order(0x21, g.Point(1, 1));
                     g.Order(0xA1, {1, 1});
                     g.Order(0x82);
                     g.Order(0xC1, g.Points({{5, 5}, {6, 6}}));
                 },
                 {"DlSetAreaEdges 1", "DlPolyline 2 1 1 2 2", "DlPolymarker 1 2 2", "DlBeginArea",
                  "DlPolyline 2 5 5 6 6"}},
        LineCase{"pending area: opened by a line at current position",
                 [](GdfWriter &g) {
                     g.Order(0x68, {0xC0});
                     g.Order(0x81, g.Point(5, 5));
                 },
                 {"DlSetAreaEdges 1", "DlBeginArea", "DlPolyline 2 0 0 5 5"}},
        LineCase{"pending area: opened by a relative line at given position without a start point",
                 [](GdfWriter &g) {
                     g.Order(0x68, {0xC0});
                     // The order holds no start point and draws nothing, yet it opens the pending
                     // area. That is why the next line finds an open figure and closes it first,
                     // unlike a line that opens the area itself.
                     g.Order(0xE1, {0x00});
                     g.Order(0xC1, g.Points({{5, 5}, {6, 6}}));
                 },
                 {"DlSetAreaEdges 1", "DlBeginArea", "DlCloseFigure", "DlPolyline 2 5 5 6 6"}}),
    zt::CaseName());

// ---- the longest orders fill the point buffer exactly ----

std::string PolylineOf(const std::vector<std::pair<int, int>> &points) {
    // The text must match a recorded call to the letter: name, number of points, then x and y of
    // each point, parted by single blanks.
    std::string line = "DlPolyline " + std::to_string(points.size());
    for (const auto &[x, y] : points) line.append(" ").append(std::to_string(x)).append(" ").append(std::to_string(y));
    return line;
}

TEST(LongestOrderTest, RelativeLinesOfTwoHundredFiftyFiveBytes) {
    // 0xA1: 127 offset pairs and the current position make 128 points.
    GdfWriter atCurrent = Picture();
    ByteString offsets(255, 0x01);
    atCurrent.Order(0xA1, offsets);
    std::vector<std::pair<int, int>> expected;
    // Every offset is (1, 1) and the position starts at (0, 0), so point i is (i, i), up to (127,
    // 127). The 255th byte has no partner and adds no point.
    for (int i = 0; i < 128; ++i) expected.push_back({i, i});
    EXPECT_THAT(OrderLines(atCurrent), ElementsAreArray({PolylineOf(expected)}));

    // 0xE1: the start point and 125 offset pairs (one byte left over).
    GdfWriter atGiven = Picture();
    // Four bytes for the start and 251 for offsets reach the limit of 255 that a one-byte length
    // can state. Steps of (2, 2) end at (250, 250).
    atGiven.Order(0xE1, zt::Join({atGiven.Point(0, 0), ByteString(251, 0x02)}));
    expected.clear();
    for (int i = 0; i < 126; ++i) expected.push_back({2 * i, 2 * i});
    EXPECT_THAT(OrderLines(atGiven), ElementsAreArray({PolylineOf(expected)}));
}

TEST(LongestOrderTest, LinesAndMarkersOfTwoHundredFiftyFiveBytes) {
    for (bool floatFormat : {false, true}) {
        GdfWriter gdf = Picture(floatFormat);
        ByteString data;
        std::vector<std::pair<int, int>> points;
        const int count = 255 / gdf.CoordSize() / 2;  // 63 or 31 whole points
        for (int i = 0; i < count; ++i) {
            data = zt::Join({data, gdf.Point(i, -i)});
            points.push_back({i, -i});
        }
        // The whole points take 252 bytes in integer format and 248 in float format. The three or
        // seven bytes of padding are less than one more point, so they lengthen the order without
        // adding a point.
        data.resize(255, 0x41);
        gdf.Order(0xC1, data);
        gdf.Order(0x82, data);
        // The line before left the position on its last point, so the marker order puts that point
        // in front of its own: 64 markers in integer format and 32 in float format.
        std::vector<std::pair<int, int>> markers{points.back()};
        markers.insert(markers.end(), points.begin(), points.end());
        std::string markerLine = PolylineOf(markers);
        markerLine.replace(0, 10, "DlPolymarker");
        EXPECT_THAT(OrderLines(gdf), ElementsAreArray({PolylineOf(points), markerLine})) << floatFormat;
    }
}

// A relative line at the current position adds each coordinate's two
// products together first, then adds them to the position: under
// x' = x, y' = 10^20 x + 1000 y the offsets (1, 0), (-1, 1) from (0, 0) end at
// y = 0 (1000 is lost against 10^20 inside the sum of products), not at 1000.
TEST(RelativeLineTest, OffsetsAtTheCurrentPositionAddTheirProductsFirst) {
    // Float format is needed to write 1e20, which a two-byte integer cannot hold.
    GdfWriter gdf = Picture(true);
    // Mode 0 (replace), mask (1,1) (1,2) (2,1) (2,2).
    gdf.Order(0x24, zt::Join({{0x00, 0x00}, {0xCC, 0x00}, gdf.Values({1, 1e20, 0, 1000})}));
    gdf.Order(0xA1, {0x01, 0x00, 0xFF, 0x01});
    const Lines lines = OrderLines(gdf);
    ASSERT_EQ(lines.size(), 1u);
    std::istringstream tokens(lines[0]);
    std::string name, count, x0, y0, x1, y1, x2, y2;
    tokens >> name >> count >> x0 >> y0 >> x1 >> y1 >> x2 >> y2;
    // The first y after the start is near 1e20 and its printed digits are not what is tested, so
    // the line is split into tokens and y1 is left out of the comparison.
    EXPECT_EQ(name + " " + count + " " + x0 + " " + y0 + " " + x1, "DlPolyline 3 0 0 1");
    EXPECT_EQ(x2 + " " + y2, "0 0") << lines[0];
}

}  // namespace
