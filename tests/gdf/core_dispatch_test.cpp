// The order loop, the attribute stack (push-and-set orders and pop) and
// segments.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

#include "core_helpers.h"
#include "support/case_name.h"
#include "zrecording/capture.h"
#include "qzgdi/testing.h"
#include "zplatform/testing.h"

namespace {

using namespace core_test;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;

// A line at current position without points: shows the current position and
// marks a place in the order lines.
const uint8_t kMark = 0x81;

// The lines after the last mark.
Lines AfterLastMark(const Lines &lines) {
    // Searches from the end. The trailing space in the prefix matters: it matches a polyline of
    // exactly one point, not one of 10 or more. The base of the reverse iterator is the line after
    // the match; with no mark at all it is the beginning, so every line is returned.
    auto it = std::find_if(lines.rbegin(), lines.rend(),
                           [](const std::string &line) { return line.rfind("DlPolyline 1 ", 0) == 0; });
    return Lines(it.base(), lines.end());
}

// ---- attribute stack ----

TEST(AttributeStackTest, PushedColoursComeBackInReverseOrder) {
    GdfWriter gdf = Picture();
    // The first push saves the starting colour 7 and the second saves 2. The pops therefore bring
    // back 2 and then 7, and the third finds nothing left and sends nothing.
    gdf.Order(0x4A, {2}).Order(0x4A, {5}).Order(0x3F, {0}).Order(0x3F, {0}).Order(0x3F, {0});
    gdf.Raw({0x00, 0x00});
    EXPECT_THAT(OrderLines(gdf), ElementsAreArray(Concat({ColorLines(2), ColorLines(5), ColorLines(2),
                                                          ColorLines(7)})));
}

TEST(AttributeStackTest, PopWithNothingSavedDoesNothing) {
    GdfWriter gdf = Picture();
    // Two pops on an empty stack must not leave it below its start, or the push that follows would
    // be saved in the wrong place. That push still saves 7, the next pop returns it, and the last
    // pop is again without effect.
    gdf.Order(0x3F, {0}).Order(0x3F, {0}).Order(0x4A, {3}).Order(0x3F, {0}).Order(0x3F, {0});
    gdf.Order(0xC1, gdf.Points({{1, 1}, {2, 2}}));
    EXPECT_THAT(OrderLines(gdf),
                ElementsAreArray(Concat({ColorLines(3), ColorLines(7), {"DlPolyline 2 1 1 2 2"}})));
}

TEST(AttributeStackTest, SetFormSavesNothingAndPopTakesTheLatestEntry) {
    GdfWriter gdf = Picture();
    // 0x4A saves 7 before setting 2, while 0x0A sets 5 without saving. The pop goes straight back
    // to 7, and colour 2 is lost because no push came after it.
    gdf.Order(0x4A, {2}).Order(0x0A, {5}).Order(0x3F, {0});
    gdf.Raw({0x00, 0x00});
    EXPECT_THAT(OrderLines(gdf), ElementsAreArray(Concat({ColorLines(2), ColorLines(5), ColorLines(7)})));
}

TEST(AttributeStackTest, InvisibleLineTypeIsRestoredWithDrawing) {
    GdfWriter gdf = Picture();
    // The first polyline leaves no line because type 8 is invisible. The pop has to restore both
    // the line style and the permission to draw, and the second polyline proves the latter.
    gdf.Order(0x58, {8});
    gdf.Order(0xC1, gdf.Points({{1, 1}, {2, 2}}));
    gdf.Order(0x3F, {0});
    gdf.Order(0xC1, gdf.Points({{3, 3}, {4, 4}}));
    EXPECT_THAT(OrderLines(gdf),
                ElementsAre("DlSetAreaEdges 0", "DlSetLineStyle 1", "DlSetBorderStyle 1", "DlSetLineStyle 1",
                            "DlSetBorderStyle 1", "DlPolyline 2 3 3 4 4"));
}

TEST(AttributeStackTest, NegativeMarkerCodeIsResentAsSaved) {
    GdfWriter gdf = Picture();
    // Marker 3 has the code -11, and that is what the pop sends. The stack holds the signed code
    // and not the order's value, so storing it unsigned or looking it up again would give another
    // symbol.
    gdf.Order(0x29, {3}).Order(0x69, {0}).Order(0x3F, {0});
    gdf.Raw({0x00, 0x00});
    EXPECT_THAT(OrderLines(gdf),
                ElementsAre("DlSetMarkerSymbol -11", "DlSetMarkerSymbol 3", "DlSetMarkerSymbol -11"));
}

TEST(AttributeStackTest, ModelTransformIsRestoredWithoutDrawing) {
    GdfWriter gdf = Picture();
    gdf.Order(0x24, {0x00, 0x00, 0x84, 0x00, 0x00, 0x02, 0x00, 0x03});  // diag(2, 3)
    // The shift applies after the scale that is already in force: x = 1 becomes 2 and then 12.
    // Shifting first would give 22. After the pop the same points land on 2 3 and 4 6, with no
    // call made by the pop itself.
    gdf.Order(0x64, {0x00, 0x01, 0x00, 0x08, 0x00, 0x0A});               // then shift x by 10
    gdf.Order(0xC1, gdf.Points({{1, 1}, {2, 2}}));
    gdf.Order(0x3F, {0});
    gdf.Order(0xC1, gdf.Points({{1, 1}, {2, 2}}));
    EXPECT_THAT(OrderLines(gdf), ElementsAre("DlPolyline 2 12 3 14 6", "DlPolyline 2 2 3 4 6"));
}

TEST(AttributeStackTest, ViewingWindowEntryHoldsFortyEightBytes) {
    GdfWriter gdf = Picture();
    gdf.Order(0x4A, {2});
    // Puts a large entry on top of a small one. If saving and restoring disagreed about its size,
    // the next pop would read from the wrong place and colour 7 would not come back.
    gdf.Order(0x67, zt::Join({{0x00, 0x3C}, gdf.Values({1, 2, 3, 4})}));
    gdf.Order(0x3F, {0});  // takes off the 0x67 entry, sends nothing
    gdf.Order(kMark);
    gdf.Order(0x3F, {0});  // the colour entry below it
    EXPECT_THAT(OrderLines(gdf), ElementsAreArray(Concat({ColorLines(2), {"DlSetViewingWindow 1 3 2 4"},
                                                          {"DlPolyline 1 0 0"}, ColorLines(7)})));
}

TEST(AttributeStackTest, CurrentPositionIsRestoredSilently) {
    GdfWriter gdf = Picture();
    // The position has no drawing call of its own, so the marks before and after the pop are the
    // only way to see it move from 30 40 back to 10 20.
    gdf.Order(0x21, gdf.Point(10, 20)).Order(0x61, gdf.Point(30, 40)).Order(kMark).Order(0x3F, {0}).Order(kMark);
    EXPECT_THAT(OrderLines(gdf), ElementsAre("DlPolyline 1 30 40", "DlPolyline 1 10 20"));
}

// One attribute pushed and popped. The bytes in before and push are complete orders with their
// code, and with a length byte for the orders that have one, since they are written raw. Empty pop
// lines mean the attribute is restored silently.
struct ResendCase {
    const char *what;
    ByteString before;  // orders before the push
    ByteString push;    // the push-and-set order
    Lines popLines;     // what the pop sends
    // With a pattern colour as the fill, restoring the colour below it must not touch the fill, so
    // only the edge colour calls are expected from the second pop.
    bool fillIsColorAfter = false;  // the pop leaves a pattern colour as the fill
};

// Shown as its name where GoogleTest prints the parameter.
void PrintTo(const ResendCase &c, std::ostream *os) { *os << c.what; }

class AttributeResendTest : public ::testing::TestWithParam<ResendCase> {};

TEST_P(AttributeResendTest, PopResendsTheSavedValue) {
    const ResendCase &c = GetParam();
    GdfWriter gdf = Picture();
    // The mark separates the calls made by setting the value from those made by the pop, so only
    // the latter are compared.
    gdf.Raw(c.before).Raw(c.push).Order(kMark).Order(0x3F, {0});
    // A second entry below proves the entry's size: the colour comes back next.
    GdfWriter stacked = Picture();
    // The mark after the first pop moves the cut, so the lines compared from this picture belong
    // to the second pop alone.
    stacked.Order(0x4A, {4}).Raw(c.before).Raw(c.push).Order(kMark).Order(0x3F, {0}).Order(kMark);
    stacked.Order(0x3F, {0}).Raw({0x00, 0x00});
    EXPECT_THAT(AfterLastMark(OrderLines(gdf)), ElementsAreArray(c.popLines));
    EXPECT_THAT(AfterLastMark(OrderLines(stacked)),
                ElementsAreArray(c.fillIsColorAfter ? EdgeColorLines(7) : ColorLines(7)));
}

// Cases without earlier orders show the starting values: an early background mix pops as mix 1,
// while one set to 3 pops as 12. Neither pop sends a background mode. In the pattern colour case
// 0x41 is 65, which is palette entry 17, and the pop sends the fill style before that colour. The
// fractional width set with 0xFF 0xFF comes back as 25 for both line and border.
INSTANTIATE_TEST_SUITE_P(
    Cases, AttributeResendTest,
    ::testing::Values(
        ResendCase{"pattern", {}, {0x09, 0x01}, {"DlSetFillStyle 1"}},
        ResendCase{"pattern colour", {0x28, 0x41}, {0x09, 0x02}, {"DlSetFillStyle 1", "DlSetFillColor 17"}, true},
        ResendCase{"hatch", {0x28, 0x0C}, {0x09, 0x00}, {"DlSetFillStyle 3", "DlSetFillHatch -13"}},
        ResendCase{"held word 23", {}, {0x23, 0x00}, {}},
        ResendCase{"colour", {}, {0x4A, 0x03}, ColorLines(7)},
        ResendCase{"mix", {}, {0x4C, 0x01}, {}},
        ResendCase{"background mix", {0x0D, 0x03}, {0x4D, 0x01}, {"DlSetMixMode 12"}},
        ResendCase{"early background mix", {}, {0x4D, 0x03}, {"DlSetMixMode 1"}},
        ResendCase{"alignment", {}, {0x50, 0x02, 0x02, 0x03}, {"DlSetTextAlignment 1 4"}},
        ResendCase{"fractional width", {0x11, 0x02, 0xFF, 0xFF}, {0x51, 0x02, 0x01, 0x00},
                   {"DlSetLineWidth 25", "DlSetBorderWidth 25"}},
        ResendCase{"line type", {0x18, 0x04}, {0x58, 0x01}, {"DlSetLineStyle -3", "DlSetBorderStyle -3"}},
        ResendCase{"line width", {0x19, 0xC8}, {0x59, 0x01}, {"DlSetLineWidth 200", "DlSetBorderWidth 200"}},
        ResendCase{"current position", {}, {0x61, 0x04, 0x00, 0x01, 0x00, 0x01}, {}},
        ResendCase{"arc parameters", {}, {0x62, 0x08, 0, 1, 0, 1, 0, 1, 0, 1}, {}},
        ResendCase{"model transform", {}, {0x64, 0x04, 0x00, 0x00, 0x00, 0x00}, {}},
        ResendCase{"extended colour", {0x26, 0x02, 0x00, 0x0C}, {0x66, 0x02, 0x00, 0x03}, ColorLines(12)},
        ResendCase{"marker", {0x29, 0x06}, {0x69, 0x01}, {"DlSetMarkerSymbol -14"}},
        ResendCase{"character pair 75", {}, {0x75, 0x00}, {}},
        ResendCase{"marker cell", {}, {0x77, 0x00}, {"DlSetMarkerSize 3"}},
        ResendCase{"character precision 79", {}, {0x79, 0x01, 0x00}, {}},
        ResendCase{"character direction 7A", {}, {0x7A, 0x01, 0x00}, {}}),
    zt::CaseName());

// The character attributes' pops re-send through the character orders' calls.
TEST(AttributeStackTest, CharacterAttributesAreResent) {
    GdfWriter gdf = Picture();
    // The cell is set to 8 by 9, and the pop goes back to the starting height, 3.
    gdf.Order(0x03, zt::Join({{0x00, 0x00}, gdf.Values({8, 9})})).Order(kMark).Order(0x3F, {0});
    EXPECT_THAT(AfterLastMark(OrderLines(gdf)), ElementsAre("DlSetCharHeight 3"));

    GdfWriter font = Picture();
    font.Order(0x78, {0x05}).Order(kMark).Order(0x3F, {0});
    EXPECT_THAT(AfterLastMark(OrderLines(font)), ElementsAre("DlSelectFont 1"));

    GdfWriter angle = Picture();
    angle.Order(0x74, zt::Join({{0x00, 0x00}, angle.Values({1, 1})})).Order(kMark).Order(0x3F, {0});
    const Lines popped = AfterLastMark(OrderLines(angle));
    ASSERT_EQ(popped.size(), 1u);
    // Only the start of the line is compared, so this proves that one angle call is sent but
    // leaves its number open.
    EXPECT_EQ(popped[0].rfind("DlSetCharAngle ", 0), 0u);
}

// ---- order loop ----

TEST(OrderLoopTest, LibraryErrorBetweenOrdersAbortsAndEndsTheLoop) {
    qzgdi::testing::Reset();
    // The error is raised at the first polyline and noticed before the next order is run. The
    // first line is therefore still in the trace and the second is not, with the abort and the
    // status following.
    qzgdi::testing::InjectPendingError("DlPolyline", 21, 5);
    GdfWriter gdf = Picture();
    gdf.Order(0xC1, gdf.Points({{1, 1}, {2, 2}})).Order(0xC1, gdf.Points({{3, 3}, {4, 4}}));
    const Lines lines = OrderLines(gdf);
    // The injected error is global state, so it is cleared as soon as the picture has been
    // converted.
    qzgdi::testing::Reset();
    EXPECT_THAT(lines, ElementsAre("DlPolyline 2 1 1 2 2", "DlAbortOutput", "Status 3 12 0 0 0"));
}

TEST(OrderLoopTest, StopRequestEndsTheLoopWithoutAReport) {
    GdfWriter gdf = Picture();
    gdf.Order(0xC1, gdf.Points({{1, 1}, {2, 2}})).Order(0xC1, gdf.Points({{3, 3}, {4, 4}}));
    zt::ConvertOptions options;
    // Answering 1 to these two kinds asks for a stop. The loop leaves after the first polyline
    // with neither an abort nor a status line, yet the picture is still closed properly, as the
    // DlEndPicture check shows.
    options.answer = [](int32_t kind, int32_t) { return kind == 0 || kind == 2 ? 1 : 0; };
    const zt::Conversion c = zt::Convert(gdf.Bytes(), options);
    EXPECT_THAT(c.OrderLines(), ElementsAre("DlPolyline 2 1 1 2 2"));
    const Lines trace = c.TraceLines();
    EXPECT_NE(std::find(trace.begin(), trace.end(), "DlEndPicture"), trace.end());
}

// ---- segments ----

ByteString Id(const char *text) { return ByteString(text, text + std::char_traits<char>::length(text)); }

// Draws a vertical line at x = n. The number shows up in the trace, so the order in which segment
// bodies are read can be followed from the list of numbers alone.
void AddLine(GdfWriter &gdf, int n) { gdf.Order(0xC1, gdf.Points({{double(n), 0}, {double(n), 1}})); }
std::string LineOf(int n) { return "DlPolyline 2 " + std::to_string(n) + " 0 " + std::to_string(n) + " 1"; }

Lines LinesOf(std::initializer_list<int> numbers) {
    Lines lines;
    for (int n : numbers) lines.push_back(LineOf(n));
    return lines;
}

TEST(SegmentTest, CallReadsTheSegmentAgainAndReturnsAfterTheCall) {
    GdfWriter gdf = Picture();
    gdf.Order(0x70, Id("SEGA"));
    AddLine(gdf, 1);
    gdf.Order(0x71);
    AddLine(gdf, 2);
    gdf.Order(0x07, Id("SEGA"));
    AddLine(gdf, 3);
    EXPECT_THAT(OrderLines(gdf), ElementsAreArray(LinesOf({1, 2, 1, 3})));
}

TEST(SegmentTest, CallBeforeTheSegmentIsRecordedStartsNoCall) {
    GdfWriter gdf = Picture();
    gdf.Order(0x07, Id("SEGB"));
    AddLine(gdf, 1);
    gdf.Order(0x70, Id("SEGB"));
    AddLine(gdf, 2);
    gdf.Order(0x71);  // no call in progress: nothing
    AddLine(gdf, 3);
    gdf.Order(0x07, Id("SEGB"));
    AddLine(gdf, 4);
    EXPECT_THAT(OrderLines(gdf), ElementsAreArray(LinesOf({1, 2, 3, 2, 4})));
}

TEST(SegmentTest, FirstOfTwoSegmentsWithOneIdentifierIsKept) {
    GdfWriter gdf = Picture();
    gdf.Order(0x70, Id("DUPL"));
    AddLine(gdf, 1);
    gdf.Order(0x71);
    gdf.Order(0x70, Id("DUPL"));
    AddLine(gdf, 2);
    gdf.Order(0x71);
    gdf.Order(0x07, Id("DUPL"));
    AddLine(gdf, 3);
    EXPECT_THAT(OrderLines(gdf), ElementsAreArray(LinesOf({1, 2, 1, 3})));
}

TEST(SegmentTest, ShortIdentifiersArePaddedWithZeros) {
    GdfWriter gdf = Picture();
    gdf.Order(0x70, {'A'});
    AddLine(gdf, 1);
    gdf.Order(0x71);
    // A one-byte identifier is stored as that byte and three zeros, so this longer spelling finds
    // it too.
    gdf.Order(0x07, {'A', 0, 0, 0});
    gdf.Order(0x07, {'A', 0, 0, 0, 'X'});  // only four bytes count
    AddLine(gdf, 2);
    EXPECT_THAT(OrderLines(gdf), ElementsAreArray(LinesOf({1, 1, 1, 2})));
}

TEST(SegmentTest, ManySegmentsStayReachable) {
    GdfWriter gdf = Picture();
    // 150 identifiers are more than the table's first hundred entries, so it has to grow while the
    // picture is being read.
    for (int i = 0; i < 150; ++i) {
        gdf.Order(0x70, {uint8_t(i >> 8), uint8_t(i), 'S', 'G'});
        AddLine(gdf, i);
        gdf.Order(0x71);
    }
    // Picks the first and last segments and the two on either side of the growth, where a lost or
    // shifted entry would show.
    for (int i : {0, 99, 100, 149}) gdf.Order(0x07, {uint8_t(i >> 8), uint8_t(i), 'S', 'G'});
    Lines expected;
    for (int i = 0; i < 150; ++i) expected.push_back(LineOf(i));
    for (int i : {0, 99, 100, 149}) expected.push_back(LineOf(i));
    EXPECT_THAT(OrderLines(gdf), ElementsAreArray(expected));
}

TEST(SegmentTest, CallsInsideACallAndSegmentsWithoutAnEndTerminate) {
    GdfWriter gdf = Picture();
    gdf.Order(0x70, Id("LOOP"));
    AddLine(gdf, 1);
    gdf.Order(0x07, Id("LOOP"));  // inside the call: nothing
    AddLine(gdf, 2);
    gdf.Order(0x71);
    gdf.Order(0x07, Id("LOOP"));
    AddLine(gdf, 3);
    EXPECT_THAT(OrderLines(gdf), ElementsAreArray(LinesOf({1, 1, 2, 2, 1, 2, 3})));

    GdfWriter open = Picture();
    open.Order(0x70, Id("OPEN"));
    AddLine(open, 1);
    open.Order(0x07, Id("OPEN"));
    AddLine(open, 2);
    EXPECT_THAT(OrderLines(open), ElementsAreArray(LinesOf({1, 1, 2})));
}

// The segment table itself, driven directly over an input file.
class SegmentTableTest : public ::testing::Test {
protected:
    void SetUp() override {
        path_ = PrivateTempPath("segment_table_input.gdf");
        std::FILE *file = std::fopen(path_.c_str(), "wb");
        ASSERT_NE(file, nullptr);
        std::fputs("0123456789", file);
        std::fclose(file);
        context_->setup = setup_.get();
        context_->input = DlOpenFile(path_.c_str(), nullptr, DL_OPEN_READ);
        ASSERT_NE(context_->input, nullptr);
    }
    // Also runs when the setup stopped early, hence the null check. The allocation failure is
    // switched off first so that it cannot reach the next test, and the file is closed before it
    // is removed.
    void TearDown() override {
        ZpFailGlobalAllocAfter(-1);
        ReleaseInterpreter(context_.get());
        if (context_->input != nullptr) DlCloseFile(context_->input);
        std::remove(path_.c_str());
    }
    // Places the number in the order buffer as four bytes, highest first, where RecordSegment
    // looks for the identifier. The result is 0 when it is recorded or already known, and 27 when
    // the table cannot grow.
    int32_t Record(int id) {
        const uint8_t identifier[4] = {uint8_t(id >> 24), uint8_t(id >> 16), uint8_t(id >> 8), uint8_t(id)};
        std::copy(identifier, identifier + 4, context_->order);
        return RecordSegment(context_.get());
    }

    std::string path_;
    // Declared before the context, so it is destroyed after it; the context keeps a plain pointer
    // to this block.
    std::unique_ptr<SetupBlock> setup_ = std::make_unique<SetupBlock>();
    std::unique_ptr<GdfContext> context_ = std::make_unique<GdfContext>();
};

TEST_F(SegmentTableTest, GrowsByAHundredAndKeepsItsEntriesWhenItCannotGrow) {
    const size_t before = ZpLiveGlobalBlocks();
    for (int i = 0; i < 100; ++i) ASSERT_EQ(Record(i), 0);
    EXPECT_EQ(GlobalSize(context_->segmentTableHandle), 100 * sizeof(SegmentEntry));
    // The table grows only when an entry no longer fits: a hundred entries fill the first block
    // exactly, and this one brings the second hundred.
    ASSERT_EQ(Record(100), 0);
    EXPECT_EQ(GlobalSize(context_->segmentTableHandle), 200 * sizeof(SegmentEntry));
    EXPECT_EQ(context_->segmentCount, 101);
    EXPECT_EQ(Record(5), 0);  // a duplicate adds nothing
    EXPECT_EQ(context_->segmentCount, 101);

    for (int i = 101; i < 200; ++i) ASSERT_EQ(Record(i), 0);
    ZpFailGlobalAllocAfter(0);
    // The table is full at 200 and the new block is refused. The old block has to stay in use with
    // its count and last entry unchanged, so that the same identifier can be recorded once memory
    // is available again.
    EXPECT_EQ(Record(200), 27);
    ZpFailGlobalAllocAfter(-1);
    EXPECT_EQ(context_->segmentCount, 200);
    EXPECT_EQ(context_->segments[199].identifier[3], 199);
    EXPECT_EQ(Record(200), 0);
    EXPECT_EQ(context_->segmentCount, 201);

    // The teardown releases the same context a second time, so a release must clear the handles it
    // frees.
    ReleaseInterpreter(context_.get());
    EXPECT_EQ(context_->segmentTableHandle, nullptr);
    EXPECT_EQ(ZpLiveGlobalBlocks(), before);
}

TEST_F(SegmentTableTest, EveryRecordedIdentifierIsFoundOnceWithOrWithoutTheIndex) {
    ZpFailGlobalAllocAfter(1);  // the table's block comes, the lookup index does not
    ASSERT_EQ(Record(0), 0);
    EXPECT_EQ(context_->segmentIndexHandle, nullptr);
    // Without the index a duplicate must still be found in the table itself, so the count stays at
    // 1.
    ASSERT_EQ(Record(0), 0);
    EXPECT_EQ(context_->segmentCount, 1);

    // The multiplier keeps the identifiers distinct and spreads them over all four bytes: the
    // largest is 2999 * 7919 = 23749081, which is above 2 to the 24th.
    for (int i = 1; i < 3000; ++i) ASSERT_EQ(Record(i * 7919), 0);
    for (int i = 0; i < 3000; ++i) ASSERT_EQ(Record(i * 7919), 0);  // all duplicates
    EXPECT_EQ(context_->segmentCount, 3000);
    // The index that could not be made at first exists by now, and it has to cover the entries
    // recorded before it did.
    EXPECT_NE(context_->segmentIndexHandle, nullptr);
    for (int i = 0; i < 3000; ++i) {
        const int id = i * 7919;
        const uint8_t identifier[4] = {uint8_t(id >> 24), uint8_t(id >> 16), uint8_t(id >> 8), uint8_t(id)};
        std::copy(identifier, identifier + 4, context_->order);
        ASSERT_EQ(CallSegment(context_.get()), 0) << i;
    }
    // 0xEEEEEEEE is larger than any identifier recorded above, so the lookup must fail, which is
    // reported as 1.
    std::fill(context_->order, context_->order + 4, 0xEE);
    EXPECT_EQ(CallSegment(context_.get()), 1);
}

// The attribute file driven directly, for values no order can set.
class AttributeFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        path_ = PrivateTempPath("core_attribute_file.tmp");
        context_->setup = setup_.get();
        context_->attrFile = DlOpenFile(path_.c_str(), nullptr, DL_OPEN_CREATE_READWRITE);
        ASSERT_NE(context_->attrFile, nullptr);
        setup_->device = DlCreateDevice(0);
        ASSERT_NE(setup_->device, nullptr);
    }
    // The device and the file are released only if the setup got as far as making them. The file
    // is deleted through DlOpenFile, after its handle is closed.
    void TearDown() override {
        if (setup_->device != nullptr) DlDestroyDevice(setup_->device);
        if (context_->attrFile != nullptr) DlCloseFile(context_->attrFile);
        DlOpenFile(path_.c_str(), nullptr, DL_OPEN_DELETE);
    }
    // The calls a pop makes after saving with `code`.
    Lines PopAfterSaving(uint8_t code) {
        // Saved before the device is exchanged, so the capture holds only what the restore sends.
        SaveAttribute(context_.get(), code);
        qzgdi::Capture capture;
        {
            DrawingDevice previous = setup_->device;
            setup_->device = zt::CapturedDevice(capture);  // a device that records into the capture
            RestoreAttribute(context_.get());
            // The recording device is destroyed before its records are read, and the fixture's own
            // device is put back for the teardown to destroy.
            DlDestroyDevice(setup_->device);
            setup_->device = previous;
        }
        return zt::TraceLinesOf(capture.Records());
    }

    std::string path_;
    std::unique_ptr<SetupBlock> setup_ = std::make_unique<SetupBlock>();
    BareContext context_;
};

// The saved values are doubles, while the calls take 16-bit numbers. Fractions are cut towards
// zero, so -7.9 gives -7 and 2.99 gives 2. Values out of range stop at the limit: 40000.5 gives
// 32767 instead of wrapping to a negative number.
TEST_F(AttributeFileTest, WidthsAndSizesAreClampedToSixteenBitsAndNaNGivesZero) {
    const struct {
        uint8_t code;
        double value;
        const char *line;
    } cases[] = {
        {0x51, 1e9, "DlSetLineWidth 32767"},   {0x51, -1e9, "DlSetLineWidth -32768"},
        {0x51, -7.9, "DlSetLineWidth -7"},     {0x51, std::nan(""), "DlSetLineWidth 0"},
        {0x77, 1e12, "DlSetMarkerSize 32767"}, {0x77, std::nan(""), "DlSetMarkerSize 0"},
        {0x77, 40000.5, "DlSetMarkerSize 32767"}, {0x77, 2.99, "DlSetMarkerSize 2"},
    };
    for (const auto &c : cases) {
        // Both fields get the value, and the code decides which of them is saved: 0x51 takes the
        // line width and 0x77 the marker size.
        context_->fractionalLineWidth = c.value;
        context_->markerCell[1] = c.value;
        const Lines lines = PopAfterSaving(c.code);
        ASSERT_FALSE(lines.empty()) << c.line;
        // Only the first line is compared, because restoring a line width also sends the border
        // width.
        EXPECT_EQ(lines[0], c.line);
    }
    // Every pop took its entry off: the file is back at its start.
    EXPECT_EQ(DlSeekFile(context_->attrFile, 0, 1), 0);
    // Code 0 saves nothing, so the restore finds an empty file and makes no calls.
    EXPECT_EQ(PopAfterSaving(0x00), Lines{});
}

}  // namespace
