// The picture header, the attribute section of the prologue and the framing
// of drawing orders.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>

#include "core_helpers.h"
#include "support/case_name.h"

namespace {

using namespace core_test;
using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::Not;

// Checks how a byte stream is taken apart, from the header through the prologue sections to the
// orders. The tests add one known line with AddLine after the bytes under test: if it comes out as
// kLine, reading was still in step and the scale untouched, while swallowed or misread bytes would
// change or lose it. Picture units of 1 : 2 serve as a second probe, since they change both the
// scale call and the line. Failures show up as Status lines, which Reports filters from the trace,
// and not in the conversion's result.
const char kBegin[] = "DlBeginPicture \"GDF PICTURE\"";
const char kLine[] = "DlPolyline 2 1 2 3 4";

void AddLine(GdfWriter &gdf) { gdf.Order(0xC1, gdf.Points({{1, 2}, {3, 4}})); }

// Keeps the reports in trace order, repeats included, so that ElementsAre can require exactly one
// report, or none.
Lines Reports(const Lines &trace) {
    Lines reports;
    std::copy_if(trace.begin(), trace.end(), std::back_inserter(reports),
                 [](const std::string &line) { return line.rfind("Status 3 ", 0) == 0; });
    return reports;
}

TEST(PictureHeaderTest, HeaderAndThreeEmptyOrdersMakeAnEmptyPicture) {
    GdfWriter gdf = Picture();
    // The picture needs at least three bytes after its header; with two, as in one of the header
    // cases below, it is reported as cut short. Zeros meet that need without drawing.
    gdf.Raw({0x00, 0x00, 0x00});
    const zt::Conversion c = zt::Convert(gdf.Bytes());
    EXPECT_EQ(c.result, 0);
    const Lines trace = c.TraceLines();
    EXPECT_THAT(trace, Contains("DlSetPictureFrame 0 0 1000 800"));
    EXPECT_THAT(Reports(trace), ElementsAre());
    EXPECT_THAT(c.OrderLines(), ElementsAre());
}

// In each row one of `frame` and `report` is set and the other is null, and the test body branches
// on `frame` alone.
struct HeaderCase {
    const char *what;
    ByteString file;
    const char *frame;  // null: no picture, `report` reported
    const char *report;
};

// Shown as its name where GoogleTest prints the parameter.
void PrintTo(const HeaderCase &c, std::ostream *os) { *os << c.what; }

class PictureHeaderCaseTest : public ::testing::TestWithParam<HeaderCase> {};

TEST_P(PictureHeaderCaseTest, ReadsTheFormatAndWindowOrFails) {
    const HeaderCase &c = GetParam();
    const zt::Conversion conversion = zt::Convert(c.file);
    const Lines trace = conversion.TraceLines();
    // The result is 0 for the failing rows as well. A bad header is told from a good one by its
    // report and by the absence of DlBeginPicture.
    EXPECT_EQ(conversion.result, 0);
    if (c.frame != nullptr) {
        EXPECT_THAT(trace, Contains(c.frame));
        EXPECT_THAT(Reports(trace), ElementsAre());
    } else {
        EXPECT_THAT(trace, Not(Contains(kBegin)));
        EXPECT_THAT(Reports(trace), ElementsAre(c.report));
        // The output must be closed even when no picture was begun.
        EXPECT_THAT(trace, Contains("DlCloseOutput"));
    }
}

// Takes the writer by value, since it appends to it before reading the bytes back.
ByteString WithTail(GdfWriter gdf) {
    gdf.Raw({0x00, 0x00, 0x00});
    return gdf.Bytes();
}

// The header holds both x values before both y values, while the frame call prints them as
// corners. In the longer header the numbers 1, 9, 2, 8 therefore become the frame 1 2 9 8, and the
// bytes past the window are skipped by the header's length. Cut after four window bytes, x is 10
// to 1000 and both y values are 0.
INSTANTIATE_TEST_SUITE_P(
    Cases, PictureHeaderCaseTest,
    ::testing::Values(
        HeaderCase{"integer", WithTail(std::move(GdfWriter(false).Header(0, 0, 1000, 800))),
                   "DlSetPictureFrame 0 0 1000 800", nullptr},
        HeaderCase{"float", WithTail(std::move(GdfWriter(true).Header(-1.5, 2, 100.25, 80))),
                   "DlSetPictureFrame -1.5 2 100.25 80", nullptr},
        // Format byte 4 (or anything but 2) is float; a header without a format byte too.
        HeaderCase{"format byte other than 2",
                   {0x01, 0x12, 0x00, 0x07, 0x41, 0x10, 0, 0, 0x42, 0x64, 0, 0, 0x41, 0x20, 0, 0, 0x42, 0x32, 0, 0,
                    0, 0, 0x00, 0x00, 0x00},
                   "DlSetPictureFrame 1 2 100 50", nullptr},
        HeaderCase{"no format byte", {0x01, 0x01, 0x00, 0x00, 0x00, 0x00}, "DlSetPictureFrame 0 0 0 0", nullptr},
        // Window bytes the header does not hold read as zeros.
        HeaderCase{"window cut short", {0x01, 0x06, 0x00, 0x02, 0x00, 0x0A, 0x03, 0xE8, 0x00, 0x00, 0x00},
                   "DlSetPictureFrame 10 0 1000 0", nullptr},
        HeaderCase{"longer header", {0x01, 0x0C, 0x00, 0x02, 0, 1, 0, 9, 0, 2, 0, 8, 0xEE, 0xEE, 0, 0, 0},
                   "DlSetPictureFrame 1 2 9 8", nullptr},
        HeaderCase{"one byte", {0x01}, nullptr, "Status 3 14 0 0 0"},
        HeaderCase{"not a picture", {0x02, 0x0A, 0x00, 0x02, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, nullptr,
                   "Status 3 -23 0 0 0"},
        HeaderCase{"header data cut short", {0x01, 0x0A, 0x00, 0x02, 0x00}, nullptr, "Status 3 14 0 0 0"},
        HeaderCase{"fewer than three bytes after the header", {0x01, 0x02, 0x00, 0x02, 0x00, 0x00}, nullptr,
                   "Status 3 14 0 0 0"}),
    zt::CaseName());

// ---- attribute section ----

TEST(PrologueTest, OpeningAndEndEntryAloneAreAccepted) {
    GdfWriter gdf = Picture();
    gdf.BeginAttributes().EndSection();
    AddLine(gdf);
    const Lines trace = TraceLines(gdf);
    EXPECT_THAT(Reports(trace), ElementsAre());
    EXPECT_THAT(OrderLines(gdf), ElementsAre(kLine));
}

TEST(PrologueTest, FillerAfterAnEntryIsSkippedAndTheSectionGoesOn) {
    GdfWriter gdf = Picture();
    // Each zero stands between two entries, where one filler byte is allowed. If it were taken for
    // the next entry, the units after it would be missed and the scale would stay at its default
    // of 0.05.
    gdf.BeginAttributes().AttributeEntry(0x0C, {0x01}).Raw({0x00}).PictureUnits(1, 2).Raw({0x00}).EndSection();
    AddLine(gdf);
    const Lines trace = TraceLines(gdf);
    EXPECT_THAT(Reports(trace), ElementsAre());
    EXPECT_THAT(trace, Contains("DlSetScale 1 0.5"));
    // Units of 1 : 2 double x and leave y, so (1, 2) and (3, 4) become (2, 2) and (6, 4).
    EXPECT_THAT(OrderLines(gdf), ElementsAre("DlPolyline 2 2 2 6 4"));
}

TEST(PrologueTest, UnsupportedEntryStopsThePrologueAndTheRestAreOrders) {
    GdfWriter gdf = Picture();
    gdf.BeginAttributes().AttributeEntry(0x44, {0x01, 0x02}).PictureUnits(1, 2).EndSection();
    AddLine(gdf);
    const Lines trace = TraceLines(gdf);
    EXPECT_THAT(Reports(trace), ElementsAre("Status 3 -23 0 0 0"));
    const auto report = std::find(trace.begin(), trace.end(), "Status 3 -23 0 0 0");
    // The report has to come before the picture begins, because the prologue is read ahead of
    // DlBeginPicture.
    EXPECT_LT(report, std::find(trace.begin(), trace.end(), kBegin));
    // The picture-units entry came after it: read as an order without handler.
    EXPECT_THAT(trace, Contains("DlSetScale 1 0.05"));
    EXPECT_THAT(OrderLines(gdf), ElementsAre(kLine));
}

TEST(PrologueTest, SymbolSetSectionThenAttributeSection) {
    GdfWriter gdf = Picture();
    // The fonts are declared from this section, one font for the one set, and the attribute
    // section after it must still be recognised, as the scale of 0.5 shows.
    gdf.BeginSymbolSets().SymbolSet(1, "ADMUUSRP").EndSection();
    gdf.BeginAttributes().PictureUnits(1, 2).EndSection();
    AddLine(gdf);
    const Lines trace = TraceLines(gdf);
    EXPECT_THAT(trace, Contains("DlDeclareFonts 1 \"Modern:Modern\""));
    EXPECT_THAT(trace, Contains("DlSetScale 1 0.5"));
    EXPECT_THAT(Reports(trace), ElementsAre());
    EXPECT_THAT(OrderLines(gdf), ElementsAre("DlPolyline 2 2 2 6 4"));
}

TEST(PrologueTest, SymbolSetSectionAfterTheAttributeSectionIsReadAsOrders) {
    GdfWriter gdf = Picture();
    gdf.BeginAttributes().PictureUnits(1, 2).EndSection();
    gdf.BeginSymbolSets().SymbolSet(1, "ADMUUSRP").EndSection();
    AddLine(gdf);
    const Lines trace = TraceLines(gdf);
    // Only the count is compared. 23 is the size of the built-in table, whereas honouring the late
    // section would have declared one font.
    const auto fonts = std::find_if(trace.begin(), trace.end(), [](const std::string &line) {
        return line.rfind("DlDeclareFonts 23 ", 0) == 0;
    });
    EXPECT_NE(fonts, trace.end());
    EXPECT_THAT(OrderLines(gdf), ElementsAre("DlPolyline 2 2 2 6 4"));
}

TEST(PrologueTest, EntryTypesAreJudgedByTheTable) {
    const int accepted[] = {0x01, 0x0C, 0x0D, 0x0E, 0x10, 0x11, 0x18, 0x22, 0x26, 0x27, 0x28,
                            0x29, 0x32, 0x36, 0x3A, 0x43, 0xEE};
    const int unsupported[] = {0x00, 0x02, 0x0F, 0x21, 0x31, 0x3B, 0x44, 0x7F, 0xED, 0xEF, 0xFF};
    for (int type : accepted) {
        GdfWriter gdf = Picture();
        // The units entry after the tested type shows that the section really went on. The lack of
        // a report alone would not prove it.
        gdf.BeginAttributes().AttributeEntry(uint8_t(type), {0x01, 0x02}).PictureUnits(1, 2).EndSection();
        AddLine(gdf);
        const Lines trace = TraceLines(gdf);
        EXPECT_THAT(Reports(trace), ElementsAre()) << std::hex << type;
        EXPECT_THAT(trace, Contains("DlSetScale 1 0.5")) << std::hex << type;
    }
    for (int type : unsupported) {
        GdfWriter gdf = Picture();
        gdf.BeginAttributes().AttributeEntry(uint8_t(type), {0x01, 0x02}).EndSection();
        AddLine(gdf);
        // An unsupported type is reported once, and the end entry left behind is then read as an
        // order that neither draws nor reports anything.
        EXPECT_THAT(Reports(TraceLines(gdf)), ElementsAre("Status 3 -23 0 0 0")) << std::hex << type;
        EXPECT_THAT(OrderLines(gdf), ElementsAre(kLine)) << std::hex << type;
    }
}

TEST(PrologueTest, EntriesOfZeroAndOneBytes) {
    // n = 1 keeps n in the type byte: type 1, accepted, the section goes on.
    GdfWriter one = Picture();
    one.BeginAttributes().Entry(0x02, {0x55}).PictureUnits(1, 2).EndSection();
    AddLine(one);
    EXPECT_THAT(Reports(TraceLines(one)), ElementsAre());
    EXPECT_THAT(TraceLines(one), Contains("DlSetScale 1 0.5"));

    // n = 0 has no type: unsupported.
    GdfWriter zero = Picture();
    zero.BeginAttributes().Entry(0x02, {}).PictureUnits(1, 2).EndSection();
    AddLine(zero);
    const Lines trace = TraceLines(zero);
    EXPECT_THAT(Reports(trace), ElementsAre("Status 3 -23 0 0 0"));
    EXPECT_THAT(trace, Contains("DlSetScale 1 0.05"));
    EXPECT_THAT(OrderLines(zero), ElementsAre(kLine));
}

TEST(PrologueTest, EntryCutShortDrawsNoPicture) {
    GdfWriter gdf = Picture();
    // The entry announces 0x0B = 11 bytes and three follow. Unlike an unsupported type, which lets
    // the picture go on, this ends it before it begins.
    gdf.BeginAttributes().Raw({0x02, 0x0B, 0x02, 0x20, 0x00});
    const Lines trace = TraceLines(gdf);
    EXPECT_THAT(Reports(trace), ElementsAre("Status 3 14 0 0 0"));
    EXPECT_THAT(trace, Not(Contains(kBegin)));
    EXPECT_EQ(trace.back(), "Result 0");
}

// ---- order framing ----

TEST(OrderFramingTest, CodesWithBitThreeSetCarryOneByteAndTheOthersALength) {
    const uint8_t oneByte[] = {0x08, 0x0E, 0x1F, 0x2B, 0x3D, 0x4E, 0x5C, 0x6F, 0x7B};
    // 0xF8 and 0xFF have bit three set as well, but also the top bit, and they carry a length. The
    // one-byte codes listed above are all below 0x80.
    const uint8_t withLength[] = {0x01, 0x02, 0x23, 0x35, 0x40, 0x77, 0x80, 0x85, 0xC5, 0xF8, 0xFF};
    for (uint8_t code : oneByte) {
        GdfWriter gdf = Picture();
        gdf.Raw({code, 0x05});  // as a length, 0x05 would swallow the line
        AddLine(gdf);
        EXPECT_THAT(OrderLines(gdf), ElementsAre(kLine)) << std::hex << int(code);
    }
    for (uint8_t code : withLength) {
        GdfWriter gdf = Picture();
        // If 0x02 were taken as the code's single data byte, the next bytes would read as a line
        // order of eight bytes and swallow the start of the real one.
        gdf.Raw({code, 0x02, 0xC1, 0x08});  // the data looks like an order
        AddLine(gdf);
        EXPECT_THAT(OrderLines(gdf), ElementsAre(kLine)) << std::hex << int(code);
    }
}

TEST(OrderFramingTest, OneFillerIsSkippedAndTheNextZeroIsAnOrderWithoutData) {
    GdfWriter gdf = Picture();
    AddLine(gdf);
    gdf.Raw({0x00, 0x00});  // filler, then order 0x00
    // The zero order before this has no length byte. If one were expected, 0x0A would be eaten as
    // the length and the colour calls would be missing.
    gdf.Order(0x0A, {0x02});
    gdf.Raw({0x00});
    AddLine(gdf);
    EXPECT_THAT(OrderLines(gdf), ElementsAreArray(Concat({{kLine}, ColorLines(2), {kLine}})));
}

TEST(OrderFramingTest, OrderCutShortEndsTheLoopWithShortData) {
    GdfWriter gdf = Picture();
    AddLine(gdf);
    // The length says 20 and ten bytes follow. The two whole points among them are not drawn: an
    // order is carried out complete or not at all.
    gdf.Raw({0xC1, 20, 0, 1, 0, 2, 0, 3, 0, 4, 0, 5});
    const zt::Conversion c = zt::Convert(gdf.Bytes());
    EXPECT_EQ(c.result, 0);
    EXPECT_THAT(c.OrderLines(), ElementsAre(kLine, "Status 3 14 0 0 0"));
    // Short data stops the reading of orders, but the picture already begun is still ended
    // properly.
    EXPECT_THAT(c.TraceLines(), Contains("DlEndPicture"));
}

TEST(OrderFramingTest, MissingLengthByteEndsTheLoopWithShortData) {
    GdfWriter gdf = Picture();
    AddLine(gdf);
    gdf.Raw({0xC1});
    EXPECT_THAT(OrderLines(gdf), ElementsAre(kLine, "Status 3 14 0 0 0"));
}

TEST(OrderDataTest, BytesPastTheDataReadAsZero) {
    // A long line fills the buffer with 9s; the set current position that
    // follows holds only x, and its y must read as zero.
    GdfWriter gdf = Picture();
    gdf.Order(0xC1, gdf.Points({{9, 9}, {9, 9}, {9, 9}}));
    gdf.Order(0x21, {0x00, 0x05});  // a point cut short: (5, 0)
    // With no points of its own this order prints the position. A leftover from the long line
    // would make it 5 9.
    gdf.Order(0x81);
    EXPECT_THAT(OrderLines(gdf), ElementsAre("DlPolyline 3 9 9 9 9 9 9", "DlPolyline 1 5 0"));
}

}  // namespace
