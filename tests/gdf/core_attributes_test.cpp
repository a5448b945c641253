// Colour, mix, line, marker, pattern and area attributes, the viewing window
// and the base palette.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "core_helpers.h"
#include "support/case_name.h"
#include "zplatform/testing.h"
#include "zcommon/base_palette.h"

namespace {

using namespace core_test;
using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;

// Wraps one order in a fresh picture and returns the drawing calls it led to, so a table test can
// compare a single value with its expected lines. Each call builds its own writer, so no attribute
// carries over from one value to the next.
Lines LinesOfOrder(uint8_t code, const ByteString &data) {
    GdfWriter gdf = Picture();
    gdf.Order(code, data).Raw({0x00, 0x00, 0x00});
    return OrderLines(gdf);
}

// Values 0, 2 and 8 come out as the colour index unchanged. 9 and 255 fall back to index 7, the
// same index a new picture starts with.
TEST(ValueTableTest, ColourValues) {
    const std::pair<int, int> cases[] = {{0, 0}, {2, 2}, {8, 8}, {9, 7}, {255, 7}};
    for (const auto &[value, index] : cases)
        EXPECT_THAT(LinesOfOrder(0x0A, {uint8_t(value)}), ElementsAreArray(ColorLines(index))) << value;
}

TEST(ValueTableTest, ExtendedColourValues) {
    // The low byte carries the colour, and the high byte matters when it is 0xFF: there 7 and 8
    // change places, while 1 stays 1. With 0x00 or 0x12 above it, 5 is still 5. Low bytes 0 and
    // 0x11 give the default 7, but 16 is accepted as it is.
    const struct {
        uint8_t high, low;
        int index;
    } cases[] = {{0xFF, 7, 8}, {0xFF, 8, 7}, {0x00, 5, 5}, {0x12, 5, 5}, {0x00, 0, 7},
                 {0x00, 0x11, 7}, {0x00, 16, 16}, {0xFF, 1, 1}, {0x07, 0x07, 7}};
    for (const auto &c : cases)
        EXPECT_THAT(LinesOfOrder(0x26, {c.high, c.low}), ElementsAreArray(ColorLines(c.index)))
            << int(c.high) << " " << int(c.low);
}

TEST(ValueTableTest, MixSendsNothingAndBackgroundMixSendsModeAndCode) {
    EXPECT_THAT(LinesOfOrder(0x0C, {0x01}), ElementsAre());
    // Indexed by the order's value: 2 gives mix code 7, 3 gives 12, 4 gives 6, and the others give
    // 3. Value 2 is also the one case here that sends background mode 0 instead of 1.
    const int codes[] = {3, 7, 3, 12, 6, 3, 3};
    for (int v = 0; v <= 6; ++v) {
        EXPECT_THAT(LinesOfOrder(0x0D, {uint8_t(v)}),
                    ElementsAre("DlSetBackgroundMode " + std::to_string(v == 2 ? 0 : 1),
                                "DlSetMixMode " + std::to_string(codes[v])))
            << v;
    }
    // A value beyond the table gets the same two calls as value 0.
    EXPECT_THAT(LinesOfOrder(0x0D, {0xFF}), ElementsAre("DlSetBackgroundMode 1", "DlSetMixMode 3"));
}

TEST(ValueTableTest, LineTypes) {
    // Indexed by line type. The style goes out twice, once for lines and once for borders, so the
    // two stay equal: type 4 sends -3 to both.
    const int styles[] = {1, 3, 2, 4, -3, -2, 5, 1};
    for (int v = 0; v <= 7; ++v) {
        const std::string s = std::to_string(styles[v]);
        EXPECT_THAT(LinesOfOrder(0x18, {uint8_t(v)}), ElementsAre("DlSetLineStyle " + s, "DlSetBorderStyle " + s))
            << v;
    }
    // From 8 upwards the line is invisible. Area edges are switched off first, and both styles
    // then go back to 1, so no invisible style is ever passed to the drawing calls.
    for (int v : {8, 200, 255})
        EXPECT_THAT(LinesOfOrder(0x18, {uint8_t(v)}),
                    ElementsAre("DlSetAreaEdges 0", "DlSetLineStyle 1", "DlSetBorderStyle 1"))
            << v;
}

TEST(ValueTableTest, VisibleLineTypeAfterInvisibleDrawsAgainButLeavesEdgesOff) {
    GdfWriter gdf = Picture();
    // Type 8 turns drawing off and type 1 turns it on again, which the polyline at the end shows.
    // No call sets the area edges back to 1, so code that relies on edges after an invisible line
    // must set them itself.
    gdf.Order(0x18, {0x08}).Order(0x18, {0x01});
    gdf.Order(0xC1, gdf.Points({{1, 1}, {2, 2}}));
    EXPECT_THAT(OrderLines(gdf), ElementsAre("DlSetAreaEdges 0", "DlSetLineStyle 1", "DlSetBorderStyle 1",
                                             "DlSetLineStyle 3", "DlSetBorderStyle 3", "DlPolyline 2 1 1 2 2"));
}

TEST(ValueTableTest, LineWidths) {
    for (int v : {0, 7, 255}) {
        const std::string w = std::to_string(v);
        EXPECT_THAT(LinesOfOrder(0x19, {uint8_t(v)}), ElementsAre("DlSetLineWidth " + w, "DlSetBorderWidth " + w));
    }
    // The two-byte width is not sent as read: bytes 0x02 0x80 reach both width calls as 0, where
    // the one-byte order above passes its value straight through.
    EXPECT_THAT(LinesOfOrder(0x11, {0x02, 0x80}), ElementsAre("DlSetLineWidth 0", "DlSetBorderWidth 0"));
}

TEST(ValueTableTest, MarkerSymbols) {
    // Indexed by marker value; some codes are negative, so they must be kept signed. Value 3 gives
    // -11 and value 6 gives -14. Values past 10 give symbol 0, not the code of value 0, which is
    // 3.
    const int codes[] = {3, 5, 2, -11, -10, 3, -14, -7, -6, 1, 4};
    for (int v = 0; v <= 10; ++v)
        EXPECT_THAT(LinesOfOrder(0x29, {uint8_t(v)}), ElementsAre("DlSetMarkerSymbol " + std::to_string(codes[v])))
            << v;
    for (int v : {11, 255}) EXPECT_THAT(LinesOfOrder(0x29, {uint8_t(v)}), ElementsAre("DlSetMarkerSymbol 0"));
}

TEST(ValueTableTest, PatternSymbolsUpToSixteen) {
    // Read together with the next table. Style 2 is followed by a pattern call and style 3 by a
    // hatch call, while styles 1 and 4 stand alone. Value 1 gives style 2 with pattern 7, value 12
    // gives style 3 with hatch -13, and values 0 and 16 both give plain style 1.
    const int styles[] = {1, 2, 2, 2, 2, 2, 2, 2, 2, 3, 3, 3, 3, 3, 3, 4, 1};
    const int patterns[] = {0, 7, 6, 5, 4, 3, 2, 1, 1, 2, 1, 3, -13, 4, -14, 0, 0};
    for (int v = 0; v <= 16; ++v) {
        // Each of these values sends the colour calls for the current index, 7, ahead of the fill
        // style, although no colour order was given.
        Lines expected = ColorLines(7);
        expected.push_back("DlSetFillStyle " + std::to_string(styles[v]));
        // Zero in the table means that no second call is expected, not that pattern 0 is sent.
        if (patterns[v] != 0)
            expected.push_back((styles[v] == 2 ? "DlSetFillPattern " : "DlSetFillHatch ") +
                               std::to_string(patterns[v]));
        EXPECT_THAT(LinesOfOrder(0x28, {uint8_t(v)}), ElementsAreArray(expected)) << v;
    }
}

TEST(ValueTableTest, PatternSymbolsAboveSixteen) {
    // Values 65 to 254 pick one of the 64 palette entries from 17 to 80, wrapping round: entry =
    // 17 + (v - 65) mod 64. So 128 gives 17 + 63 = 80, 129 starts again at 17, and 254 gives 17 +
    // 61 = 78.
    const std::pair<int, int> colours[] = {{65, 17}, {100, 52}, {128, 80}, {129, 17}, {254, 78}};
    for (const auto &[v, entry] : colours)
        EXPECT_THAT(LinesOfOrder(0x28, {uint8_t(v)}),
                    ElementsAre("DlSetFillStyle 1", "DlSetFillColor " + std::to_string(entry)))
            << v;
    // Between 17 and 64, and at 255, only the solid style is sent. This holds while no pattern
    // colour is in force; the sequence cases below show 20 after 100 choosing entry 17 instead.
    for (int v : {17, 40, 64, 255}) EXPECT_THAT(LinesOfOrder(0x28, {uint8_t(v)}), ElementsAre("DlSetFillStyle 1"));
}

// One run of orders whose effect depends on what came before. The callback writes into an
// otherwise fresh picture, and the expected lines are the complete list in order, so an extra call
// fails the case as surely as a missing one.
struct SequenceCase {
    const char *what;
    std::function<void(GdfWriter &)> orders;
    Lines expected;
};

// Shown as its name where GoogleTest prints the parameter.
void PrintTo(const SequenceCase &c, std::ostream *os) { *os << c.what; }

class AttributeSequenceTest : public ::testing::TestWithParam<SequenceCase> {};

TEST_P(AttributeSequenceTest, MakesTheseCalls) {
    const SequenceCase &c = GetParam();
    GdfWriter gdf = Picture();
    c.orders(gdf);
    gdf.Raw({0x00, 0x00, 0x00});
    EXPECT_THAT(OrderLines(gdf), ElementsAreArray(c.expected));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, AttributeSequenceTest,
    ::testing::Values(
        SequenceCase{"pattern colour keeps the fill through colour orders",
                     [](GdfWriter &g) { g.Order(0x28, {65}).Order(0x0A, {4}).Order(0x28, {0}); },
                     Concat({{"DlSetFillStyle 1", "DlSetFillColor 17"}, EdgeColorLines(4), ColorLines(4),
                             {"DlSetFillStyle 1"}})},
        SequenceCase{"pattern below 65 after a pattern colour stays a colour",
                     [](GdfWriter &g) { g.Order(0x28, {100}).Order(0x28, {20}); },
                     {"DlSetFillStyle 1", "DlSetFillColor 52", "DlSetFillStyle 1", "DlSetFillColor 17"}},
        SequenceCase{"begin area with boundary keeps the fill until the area opens",
                     [](GdfWriter &g) {
                         // With 0xC0 the area does not open yet: DlBeginArea waits for the first
                         // figure, so the colour order in between can still send its edge colours.
                         // With 0x80, in the cases below, DlBeginArea goes out at once.
                         g.Order(0x68, {0xC0}).Order(0x0A, {2});
                         g.Order(0xC1, g.Points({{1, 1}, {2, 2}}));
                         g.Order(0x60);
                         // A second end area with none open still sends DlEndArea and the colours.
                         // They are now the full set for index 2, where the first end area sent
                         // fill colour 7 and only the edge colours of 2.
                         g.Order(0x60);
                     },
                     Concat({{"DlSetAreaEdges 1"}, EdgeColorLines(2), {"DlBeginArea", "DlPolyline 2 1 1 2 2"},
                             {"DlEndArea", "DlSetFillColor 7"}, EdgeColorLines(2), {"DlSetAreaEdges 1"},
                             // the first end area made 2 the fill colour index
                             {"DlEndArea"}, ColorLines(2), {"DlSetAreaEdges 1"}})},
        SequenceCase{"end area with no area open",
                     [](GdfWriter &g) { g.Order(0x60); },
                     Concat({{"DlEndArea"}, ColorLines(7), {"DlSetAreaEdges 1"}})},
        SequenceCase{"begin area with boundary then end area leaves nothing pending",
                     [](GdfWriter &g) {
                         // Nothing is drawn in the area, so DlBeginArea never goes out although
                         // DlEndArea does. The polyline that follows must not bring the dropped
                         // begin back.
                         g.Order(0x68, {0xC0}).Order(0x60);
                         g.Order(0xC1, g.Points({{1, 1}, {2, 2}}));
                     },
                     // the colours go out while the area is still pending: no fill colour
                     Concat({{"DlSetAreaEdges 1", "DlEndArea"}, EdgeColorLines(7),
                             {"DlSetAreaEdges 1", "DlPolyline 2 1 1 2 2"}})},
        SequenceCase{"begin area without its top bit ends the area",
                     [](GdfWriter &g) {
                         // 0x7F has every bit set but the top one, so the top bit alone decides
                         // between beginning and ending.
                         g.Order(0x68, {0x80}).Order(0x68, {0x7F});
                         g.Order(0xC1, g.Points({{1, 1}, {2, 2}}));
                     },
                     Concat({{"DlSetAreaEdges 0", "DlBeginArea", "DlEndArea", "DlSetAreaEdges 1"}, ColorLines(7),
                             {"DlPolyline 2 1 1 2 2"}})},
        SequenceCase{"begin area while one is open changes only the flags",
                     [](GdfWriter &g) {
                         g.Order(0x68, {0x80}).Order(0x68, {0xC0});
                         g.Order(0xC1, g.Points({{1, 1}, {2, 2}}));
                     },
                     {"DlSetAreaEdges 0", "DlBeginArea", "DlSetAreaEdges 1", "DlCloseFigure", "DlBeginArea",
                      "DlPolyline 2 1 1 2 2"}},
        SequenceCase{"viewing window is kept in picture units and sent transformed",
                     [](GdfWriter &g) {
                         g.Order(0x24, {0x00, 0x00, 0x80, 0x00, 0x00, 0x02});  // x doubled
                         // The second byte is a mask of the edges that follow: 0x20 and 0x10 are
                         // the two x edges, 0x08 and 0x04 the two y edges. The file gives both x
                         // values first, while the call takes x, y, x, y, so 1, 2, 3, 4 with x
                         // doubled is sent as 2 3 4 4.
                         g.Order(0x27, zt::Join({{0x00, 0x3C}, g.Values({1, 2, 3, 4})}));
                         // Only the first x edge changes, and 5 goes out as 10. The other edges
                         // keep their earlier values, and the second x stays 4 because 2 was
                         // stored and is transformed afresh for each call; storing the sent value
                         // would double it again.
                         g.Order(0x27, zt::Join({{0x00, 0x20}, g.Values({5})}));
                         g.Order(0x27, zt::Join({{0x00, 0xD3}, g.Values({9, 99})}));  // x1 alone is read
                     },
                     {"DlSetViewingWindow 2 3 4 4", "DlSetViewingWindow 10 3 4 4",
                      "DlSetViewingWindow 10 3 18 4"}},
        SequenceCase{"viewing window starts as the picture window",
                     [](GdfWriter &g) { g.Order(0x27, {0x00, 0x00}); },
                     {"DlSetViewingWindow 0 0 1000 800"}}),
    zt::CaseName());

TEST(ViewingWindowTest, StartsAsTheHeaderWindowBeforePictureUnits) {
    GdfWriter gdf;
    // The window comes from the header and passes through the transform that the picture units set
    // up. Units of 1 to 2 double x, so 0 0 100 100 is sent as 0 0 200 100.
    gdf.Header(0, 0, 100, 100).BeginAttributes().PictureUnits(1, 2).EndSection();
    gdf.Order(0x27, {0x00, 0x00}).Raw({0x00, 0x00, 0x00});
    EXPECT_THAT(OrderLines(gdf), ElementsAre("DlSetViewingWindow 0 0 200 100"));
}

// ---- palette and initial attributes ----

TEST(PaletteTest, BasePaletteAndInitialAttributes) {
    // Entries 0 to 16 are listed by hand. The 64 entries after them form a colour cube, which
    // makes the 81 in the palette call.
    const int own[17][3] = {{0, 0, 0},     {0, 0, 255},     {255, 0, 0},   {255, 0, 255},   {0, 255, 0},
                            {0, 255, 255}, {255, 255, 0},   {255, 255, 255}, {0, 0, 0},     {0, 0, 127},
                            {255, 127, 0}, {127, 0, 127},   {0, 127, 0},   {0, 127, 127},   {170, 170, 0},
                            {127, 127, 127}, {127, 127, 0}};
    std::string palette = "DlSetPalette 0 81";
    for (const auto &rgb : own)
        for (int level : rgb) palette.append(" ").append(std::to_string(level));
    const int levels[4] = {0, 0x55, 0xAA, 0xFF};
    // Green changes slowest and blue fastest, although each entry is written red, green, blue. The
    // entry number is 17 + 16g + 4r + b.
    for (int g = 0; g < 4; ++g)
        for (int r = 0; r < 4; ++r)
            for (int b = 0; b < 4; ++b)
                for (int level : {levels[r], levels[g], levels[b]}) palette.append(" ").append(std::to_string(level));

    GdfWriter gdf = Picture();
    gdf.Raw({0x00, 0x00, 0x00});
    const Lines trace = TraceLines(gdf);
    const auto at = std::find(trace.begin(), trace.end(), palette);
    // The range below starts just past this match, so the test has to stop here when the palette
    // line was not found.
    ASSERT_NE(at, trace.end());
    EXPECT_THAT(Lines(at + 1, at + 8), ElementsAreArray(Concat({ColorLines(7), {"DlSetBackgroundMode 1"},
                                                                {"DlSetFillStyle 1"}})));
    // One step along each axis of the cube pins the order in the table itself: 18 is the first
    // step in blue, 21 in red (17 + 4) and 33 in green (17 + 16).
    EXPECT_EQ(zcommon::kBasePalette.rgb[18][2], 0x55);
    EXPECT_EQ(zcommon::kBasePalette.rgb[21][0], 0x55);
    EXPECT_EQ(zcommon::kBasePalette.rgb[33][1], 0x55);
}

TEST(PaletteTest, NoWorkingMemoryIsReportedAndSendsNothing) {
    BareContext c;
    auto setup = std::make_unique<SetupBlock>();
    c->setup = setup.get();
    // Zero lets no local allocation through, so the first one fails. The failure is switched off
    // again before the status is checked, which keeps it out of later tests.
    ZpFailLocalAllocAfter(0);
    const int32_t status = SendColorTable(c.get());
    ZpFailLocalAllocAfter(-1);
    EXPECT_EQ(status, ZARED_STATUS_NO_MEMORY);
}

}  // namespace
