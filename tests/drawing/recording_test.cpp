// Recording: every call on a device, with exactly the values handed over, and
// the captures that collect recordings.
#include <array>
#include <cmath>
#include <cstring>
#include <limits>
#include <cstdint>
#include <iterator>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "support/conversion.h"
#include "zrecording/capture.h"
#include "qzgdi/dl.h"
#include "zplayers/trace.h"
#include "qzgdi/testing.h"
#include "zplatform/win32.h"
#include "../../recording/src/whole_points.h"

namespace {

using namespace qzgdi;

// Checks that what goes into a recording comes out unchanged, at three levels. RecordingTest makes
// calls on a device and compares the records with their trace lines, using Lines. The packed
// record tests append records to a Recording directly and read them back, often with a plain
// record after each one, so that a wrongly computed length shows up in the neighbour. The capture
// tests attach a Capture to an OutputDescriptor; a device joins it by opening that output, and
// brings the calls it made before.
std::vector<std::string> Lines(RecordSpan recording) {
    std::vector<std::string> lines;
    for (const Record &record : recording) lines.push_back(TraceLine(record));
    return lines;
}

// Lets a unique_ptr destroy its device through DlDestroyDevice, also when a failed ASSERT leaves
// the test early.
struct DeviceCloser {
    void operator()(DlDeviceRecord *device) const { DlDestroyDevice(device); }
};
using Device = std::unique_ptr<DlDeviceRecord, DeviceCloser>;

class RecordingTest : public ::testing::Test {
protected:
    void SetUp() override { qzgdi::testing::Reset(); }
    void TearDown() override { qzgdi::testing::Reset(); }

    // Declared before device_, so the capture is there when the device is tied to it and is still
    // there when the device is destroyed.
    qzgdi::Capture capture_;
    Device device_{zt::CapturedDevice(capture_)};
};

TEST_F(RecordingTest, AConversionsCallsAreRecordedInOrderWithTheirValues) {
    DrawingDevice d = device_.get();
    ASSERT_NE(d, nullptr);
    OutputDescriptor output{};
    const double frame[4] = {0, 0, 1000, 800};
    DlCoord window[4];
    for (int i = 0; i < 4; ++i) window[i].real = frame[i];
    const char *fonts[] = {"Modern:Modern", "Roman:Tms Rmn"};
    const DlPaletteEntry palette[2] = {{0, 0, 0}, {255, 0, 16}};
    // Three different numbers, of which the trace shows just the first: each colour call below is
    // expected as 17.
    const DlColor color{17, 99, 12345};
    const double width = 2.0, marker = 12.5;
    const double viewing[4] = {10, 20, 30, 40};
    // The negative zero is deliberate. The trace must show -0, which proves that the sign is kept.
    const double angle[4] = {-0.0, 10, 10, 0};
    const int16_t alignment[2] = {2, 3};
    const uint8_t zeros[8] = {};
    const DlPoint line[3] = {{0, 0}, {100.5, 50}, {-3, 1e20}};
    const DlPoint centre{50, 50};
    // DlFullArc reads the integer members of these coordinates, where DlSetWindow above reads the
    // real ones. Reading the wrong member would put 123456 or garbage in the trace instead of 52
    // 50 50 52.
    DlCoord box[4];
    const int16_t boxValues[4] = {52, 50, 50, 52};
    for (int i = 0; i < 4; ++i) {
        box[i].real = 123456.0;  // garbage around the integer, as a caller may leave it
        box[i].integer = boxValues[i];
    }
    const double ends[4] = {1, 1, 2, 0};
    const double vectors[4] = {-1, 0, 1, 0};
    const double extent[2] = {30, 14.54};
    const double rect[4] = {0, 2, 8, 0};
    const int32_t size[2] = {8, 2};
    // Eight pixels of 4 bits make 32 bits, so a row takes 4 bytes and two rows take 8. The ninth
    // byte, 0xee, must not appear in the trace.
    const uint8_t rows[] = {0x12, 0x34, 0x56, 0x78, 0x9a, 0xbc, 0xde, 0xf0, 0xee};  // one byte more than 2 rows

    // The first name is null and is recorded as an empty string; the quote in the third comes out
    // escaped.
    EXPECT_EQ(DlSetDeviceNames(d, nullptr, "two", "th\"ree"), 0);
    ASSERT_EQ(DlOpenOutput(d, "out name", "out text", 0, nullptr, &output), 0);
    DlStartOutput(d, "out name");
    DlDeclareFonts(d, 2, fonts);
    DlSetPictureOptionB(d, 16);
    DlSetPictureOptionC(d, 16);
    DlSetPictureOptionA(d, 1);
    DlBeginPicture(d, "GDF PICTURE");
    DlSetPictureFrame(d, frame);
    DlSetScale(d, 1, 0.05);
    DlSetWindow(d, window);
    DlEndPictureHeader(d);
    DlSelectFont(d, 1);
    DlSetPalette(d, 0, 2, palette);
    DlSetFillColor(d, &color);
    DlSetLineColor(d, &color);
    DlSetMarkerColor(d, &color);
    DlSetTextColor(d, &color);
    DlSetBorderColor(d, &color);
    DlSetBackgroundMode(d, 1);
    DlSetMixMode(d, 3);
    DlSetFillStyle(d, 2);
    DlSetFillPattern(d, 7);
    DlSetFillHatch(d, -13);
    DlSetLineStyle(d, -2);
    DlSetBorderStyle(d, -2);
    DlSetLineWidth(d, &width);
    DlSetBorderWidth(d, &width);
    DlSetMarkerSymbol(d, -11);
    DlSetMarkerSize(d, &marker);
    DlSetAreaEdges(d, 0);
    DlSetViewingWindow(d, viewing);
    DlSetCharHeight(d, 14.54);
    DlSetCharAngle(d, angle);
    DlSetCharShear(d, 0.5);
    DlSetTextAlignment(d, alignment, zeros);
    DlBeginArea(d);
    DlPolyline(d, 3, line);
    DlCloseFigure(d);
    DlFullArc(d, &centre, box);
    DlArc(d, &centre, ends, vectors);
    DlEndArea(d);
    DlPolymarker(d, 1, line);
    // The byte 0xe9 is outside ASCII and the trace writes it as the four characters \xe9, so the
    // expected line is a raw string.
    DlText(d, &centre, 1, "Caf\xe9");
    DlTextFitted(d, extent, &centre, 1, "abc");
    DlBeginImage(d, rect, size, -4, 0, 1, 3, 0);
    DlImageRows(d, rect, size, -4, 1, rows);
    DlEndImage(d);
    DlEndPicture(d);
    DlFinishOutput(d);
    EXPECT_EQ(DlCloseOutput(d), 0);

    const std::vector<std::string> expected = {
        R"(DlSetDeviceNames "" "two" "th\"ree")",
        R"(DlOpenOutput "out name" "out text")",
        R"(DlStartOutput "out name")",
        R"(DlDeclareFonts 2 "Modern:Modern" "Roman:Tms Rmn")",
        "DlSetPictureOptionB 16",
        "DlSetPictureOptionC 16",
        "DlSetPictureOptionA 1",
        R"(DlBeginPicture "GDF PICTURE")",
        "DlSetPictureFrame 0 0 1000 800",
        "DlSetScale 1 0.05",
        "DlSetWindow 0 0 1000 800",
        "DlEndPictureHeader",
        "DlSelectFont 1",
        "DlSetPalette 0 2 0 0 0 255 0 16",
        "DlSetFillColor 17",
        "DlSetLineColor 17",
        "DlSetMarkerColor 17",
        "DlSetTextColor 17",
        "DlSetBorderColor 17",
        "DlSetBackgroundMode 1",
        "DlSetMixMode 3",
        "DlSetFillStyle 2",
        "DlSetFillPattern 7",
        "DlSetFillHatch -13",
        "DlSetLineStyle -2",
        "DlSetBorderStyle -2",
        "DlSetLineWidth 2",
        "DlSetBorderWidth 2",
        "DlSetMarkerSymbol -11",
        "DlSetMarkerSize 12.5",
        "DlSetAreaEdges 0",
        "DlSetViewingWindow 10 20 30 40",
        "DlSetCharHeight 14.54",
        "DlSetCharAngle -0 10 10 0",
        "DlSetCharShear 0.5",
        "DlSetTextAlignment 2 3",
        "DlBeginArea",
        "DlPolyline 3 0 0 100.5 50 -3 1e+20",
        "DlCloseFigure",
        "DlFullArc 50 50 52 50 50 52",
        "DlArc 50 50 1 1 2 0 -1 0 1 0",
        "DlEndArea",
        "DlPolymarker 1 0 0",
        R"(DlText 50 50 1 "Caf\xe9")",
        R"(DlTextFitted 30 14.54 50 50 1 "abc")",
        "DlBeginImage 0 2 8 0 8 2 -4 0 1 3 0",
        "DlImageRows 0 2 8 0 8 2 -4 1 123456789abcdef0",
        "DlEndImage",
        "DlEndPicture",
        "DlFinishOutput",
        "DlCloseOutput",
    };
    // Comparing the whole list catches a missing, extra or reordered call as well as a wrong
    // value.
    EXPECT_EQ(Lines(capture_.Records()), expected);
}

TEST_F(RecordingTest, ImageRowsCopyRowsTimesTheWordPaddedStride) {
    DrawingDevice d = device_.get();
    // The rectangle is the same for all cases and plays no part in the number of bytes. Only
    // width, height and depth do.
    const double rect[4] = {0, 3, 9, 0};
    std::array<uint8_t, 64> rows{};
    // Each byte holds its own index, so a copy from the wrong place shows. The buffer has 64 bytes
    // and the largest valid case takes 24; the last case would read far beyond it if its size were
    // believed.
    for (size_t i = 0; i < rows.size(); ++i) rows[i] = uint8_t(i);
    // The depth is the negated number of bits per pixel. A row is width times bits, rounded up to
    // whole 32-bit words: 33 pixels of 1 bit need two words, 8 bytes, and two such rows make 16.
    const struct {
        int32_t width, height;
        int16_t depth;
        size_t bytes;
    } cases[] = {
        {9, 3, -1, 12},  // 9 bits pad to one word a row
        {33, 2, -1, 16},  // 33 bits pad to two words
        {9, 3, -4, 24},   // 36 bits pad to two words
        {8, 1, -4, 4},
        {0, 5, -1, 0},
        {8, -2, -4, 0},  // a negative row count records no rows
        {1 << 30, 3, -1, 0},  // 384 MiB claimed: a broken size, recorded without rows
    };
    for (const auto &c : cases) {
        const int32_t size[2] = {c.width, c.height};
        DlImageRows(d, rect, size, c.depth, 1, rows.data());
    }
    // Each call leaves a record, even one with a broken size, so record i belongs to case i. The
    // loop relies on this, hence ASSERT.
    ASSERT_EQ(capture_.Records().size(), std::size(cases));
    for (size_t i = 0; i < std::size(cases); ++i) {
        const auto block = std::get<rec::ImageRows>(capture_.Records()[i]);
        EXPECT_EQ(block.bytes.size(), cases[i].bytes) << i;
        // The row count in the record must agree with the bytes kept. For height -2 at width 8 the
        // stride is 4, so rows has to be recorded as 0, not -2; a reader can then multiply the two
        // without further checks.
        EXPECT_EQ(block.bytes.size(), size_t(block.rows) * size_t(ImageStride(block.width, block.depth))) << i;
        EXPECT_TRUE(std::equal(block.bytes.begin(), block.bytes.end(), rows.begin())) << i;
    }
}

// Two rules are checked. A call that lacks a value it cannot do without leaves no record at all. A
// call that lacks only a list or a string is recorded with an empty one.
TEST_F(RecordingTest, NullArgumentsAndNegativeCountsRecordNothingHarmful) {
    DrawingDevice d = device_.get();
    const DlPoint points[2] = {{1, 2}, {3, 4}};
    const double four[4] = {1, 2, 3, 4};
    const int32_t size[2] = {8, 2};
    DlSetPictureFrame(d, nullptr);
    DlSetWindow(d, nullptr);
    DlSetViewingWindow(d, nullptr);
    DlSetCharAngle(d, nullptr);
    DlSetTextAlignment(d, nullptr, nullptr);
    DlSetLineWidth(d, nullptr);
    DlSetBorderWidth(d, nullptr);
    DlSetMarkerSize(d, nullptr);
    DlSetFillColor(d, nullptr);
    DlSetLineColor(d, nullptr);
    DlFullArc(d, nullptr, nullptr);
    // One missing pointer is enough to drop the call: the centre and the vectors are given here,
    // only the ends are null.
    DlArc(d, &points[0], nullptr, four);
    DlText(d, nullptr, 1, "x");
    DlTextFitted(d, nullptr, &points[0], 1, "x");
    DlBeginImage(d, nullptr, size, -1, 0, 1, 3, 0);
    // The size is null here, so nothing is recorded. The later call with a valid size and null
    // rows does leave a record, with a row count of 0.
    DlImageRows(d, four, nullptr, -1, 1, nullptr);
    // The message is built only when the check fails, and then there is a first line. front() is
    // therefore not called on an empty list.
    EXPECT_TRUE(capture_.Records().empty()) << Lines(capture_.Records()).front();

    // From here on the calls keep their records. A negative count and a count of 2 with a null
    // list both become 0, so the count in a record matches the points that follow it.
    DlPolyline(d, -1, points);
    DlPolymarker(d, 2, nullptr);
    DlSetPalette(d, 3, -4, nullptr);
    DlDeclareFonts(d, -1, nullptr);
    const char *names[] = {"Swiss:Helv", nullptr};
    // The null is inside the list this time. It is recorded as an empty name and the count stays
    // 2, so the names after a null would keep their positions.
    DlDeclareFonts(d, 2, names);
    DlText(d, &points[0], 1, nullptr);
    DlBeginPicture(d, nullptr);
    DlImageRows(d, four, size, -1, 1, nullptr);
    DlPolyline(nullptr, 2, points);  // a null device records nowhere
    EXPECT_EQ(Lines(capture_.Records()), (std::vector<std::string>{
                                     "DlPolyline 0", "DlPolymarker 0", "DlSetPalette 3 0", "DlDeclareFonts 0",
                                     R"(DlDeclareFonts 2 "Swiss:Helv" "")", R"(DlText 1 2 1 "")",
                                     R"(DlBeginPicture "")", "DlImageRows 1 2 3 4 8 0 -1 1"}));
}

// Integer attributes are packed shorter when their value fits in 16 bits:
// values on both sides of that edge, and the records after them, read back
// as they were written.
TEST(PackedRecordTest, IntegerAttributesOfEveryRangeReadBackExactly) {
    // 32767 and -32768 are the last values that fit in a signed 16-bit number, 32768 and -32769
    // the first that do not. 65535 would fit as unsigned, but read back as signed it would come
    // out as -1.
    const int32_t values[] = {0, 1, -1, 32767, -32768, 32768, -32769, 65535, INT32_MAX, INT32_MIN};
    Recording recording;
    for (int32_t value : values) {
        recording.Append(rec::SetInt{IntAttr::LineStyle, value});
        // Follows each integer with a record of another type. If the short form were skipped with
        // the wrong length, this value would not read back as 0.5.
        recording.Append(rec::SetReal{RealAttr::CharHeight, 0.5});
    }
    ASSERT_EQ(recording.size(), 2 * std::size(values));
    for (size_t i = 0; i < std::size(values); ++i) {
        SCOPED_TRACE(values[i]);
        const Record setInt = recording[2 * i];
        // The type is checked before std::get, which throws on the wrong alternative and would end
        // the test without showing the remaining values.
        ASSERT_TRUE(std::holds_alternative<rec::SetInt>(setInt));
        EXPECT_EQ(std::get<rec::SetInt>(setInt).attr, IntAttr::LineStyle);
        EXPECT_EQ(std::get<rec::SetInt>(setInt).value, values[i]);
        EXPECT_EQ(std::get<rec::SetReal>(recording[2 * i + 1]).value, 0.5);
    }
}

// Points are kept in the smallest form that gives them back: every value of
// every case reads back bit for bit, through the variant and through a copy
// of the records into another recording; whole points in 16 bits take a
// quarter of the bytes of doubles.
TEST(PackedRecordTest, PointsOfEveryFormReadBackBitForBit) {
    // A not-a-number with a payload. Its bits must survive, so it cannot simply be replaced by a
    // standard one.
    const double nan = std::nan("0x5");
    const double inf = std::numeric_limits<double>::infinity();
    struct Case {
        const char *what;
        std::vector<DlPoint> points;
        // Bytes for one point, that is for both coordinates: 4 for two 16-bit integers, 8 for two
        // 32-bit integers or two floats, 16 for two doubles.
        size_t pointBytes;  // in the recording
    };
    // One value decides the form for its whole list: 32768 pushes {1, 2} out of 16 bits as well.
    // Negative zero has no integer form but fits a float. 2147483648 is past 32-bit integers, yet
    // as a power of two it is an exact float. double(0.1f) fits a float and 0.1 does not, which
    // separates the last two forms.
    const Case cases[] = {
        {"whole, 16 bits", {{0, 1}, {-32768, 32767}, {640, -5}}, 4},
        {"a negative zero", {{1, 2}, {-0.0, 3}}, 8},
        {"one value past 16 bits", {{1, 2}, {32768, 0}}, 8},
        {"whole, 32 bits", {{-2147483648.0, 2147483647.0}, {-32769, 70000}}, 8},
        {"past 32 bits", {{2147483648.0, 0}}, 8},
        {"floats", {{0.5, -0.25}, {double(0.1f), 1e30f}, {inf, -inf}}, 8},
        {"doubles", {{0.1, 2}, {3, 4}}, 16},
        {"a not-a-number", {{nan, 1}}, 16},
        {"a float too large", {{1e300, 0}}, 16},
        {"none", {}, 0},
    };
    // Compares bits because == would not do: it calls 0.0 and -0.0 equal, and a not-a-number
    // unequal to itself.
    auto same = [](double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        Recording recording;
        // One record goes in through Append and the other through Add, so both ways in are held to
        // the same values and sizes.
        recording.Append(rec::Polyline{c.points});
        recording.Add(rec::Polymarker{c.points});
        Recording copy;
        // The copy is fed with records read from the first recording, so points that are already
        // packed have to survive a second trip.
        for (const Record &record : recording) copy.Append(record);
        for (const Recording *read : {&recording, &copy}) {
            ASSERT_EQ(read->size(), 2u);
            const PointList line = std::get<rec::Polyline>((*read)[0]).points;
            const PointList markers = std::get<rec::Polymarker>((*read)[1]).points;
            ASSERT_EQ(line.size(), c.points.size());
            ASSERT_EQ(markers.size(), c.points.size());
            size_t i = 0;
            // The polyline is read by iterating and the polymarker by index, which covers both
            // ways of unpacking a PointList.
            for (const DlPoint p : line) {
                EXPECT_TRUE(same(p.x, c.points[i].x) && same(p.y, c.points[i].y)) << "point " << i;
                EXPECT_TRUE(same(markers[i].x, c.points[i].x) && same(markers[i].y, c.points[i].y));
                ++i;
            }
        }
        // Adding 7 and dividing by 8 rounds up to a multiple of 8. Three points of 4 bytes give 8
        // + 4 + 12 = 24, so the two records may take at most 2 * (24 + 4) = 56 bytes. The bound is
        // what fails if a list is kept in a larger form than it needs.
        const size_t record = (8 + 4 + c.points.size() * c.pointBytes + 7) / 8 * 8;  // header, count, points
        EXPECT_LE(recording.byteSize(), 2 * (record + 4)) << "the doubles' alignment may add 4";
    }
}

// A colour order's calls (the same value for consecutive attributes) share
// one header and read back call by call; a boundary taken with Seal, another
// value, a gap in the attributes or a large value starts a new record.
TEST(PackedRecordTest, ARunOfIntegerAttributesSharesOneRecord) {
    Recording recording;
    const IntAttr colours[] = {IntAttr::FillColor, IntAttr::LineColor, IntAttr::MarkerColor, IntAttr::TextColor,
                               IntAttr::BorderColor};
    for (IntAttr attr : colours) recording.Add(rec::SetInt{attr, 3});
    EXPECT_EQ(recording.byteSize(), 8u);
    recording.Add(rec::SetInt{IntAttr::FillColor, 4});  // another value
    recording.Add(rec::SetInt{IntAttr::LineColor, 4});
    EXPECT_EQ(recording.byteSize(), 16u);
    const size_t sealed = recording.Seal();
    recording.Add(rec::SetInt{IntAttr::MarkerColor, 4});  // would have joined, but for the seal
    recording.Add(rec::SetInt{IntAttr::TextColor, 4});
    recording.Add(rec::SetInt{IntAttr::LineColor, 5});
    recording.Add(rec::SetInt{IntAttr::TextColor, 5});  // not the next attribute
    recording.Add(rec::SetInt{IntAttr::FillColor, 40000});  // past 16 bits
    recording.Add(rec::SetInt{IntAttr::LineColor, 40000});
    EXPECT_EQ(sealed, 16u);
    EXPECT_EQ(recording.byteSize(), 16u + 8 + 8 + 8 + 16 + 16);
    std::vector<std::string> expected;
    for (const char *name : {"Fill", "Line", "Marker", "Text", "Border"})
        expected.push_back(std::string("DlSet") + name + "Color 3");
    for (const char *line : {"DlSetFillColor 4", "DlSetLineColor 4", "DlSetMarkerColor 4", "DlSetTextColor 4",
                             "DlSetLineColor 5", "DlSetTextColor 5", "DlSetFillColor 40000", "DlSetLineColor 40000"})
        expected.push_back(line);
    EXPECT_EQ(Lines(recording), expected);
    EXPECT_EQ(Lines(recording.records().From(sealed)),
              std::vector<std::string>(expected.begin() + 7, expected.end()));
    EXPECT_EQ(recording.size(), expected.size());

    // Copied record by record, or as bytes, the calls stay the same.
    Recording byRecord, byBytes;
    for (const Record &record : recording) byRecord.Append(record);
    byBytes.Append(recording.records());
    EXPECT_EQ(Lines(byRecord), expected);
    EXPECT_EQ(Lines(byBytes), expected);

    // A packed mark on any other kind of record is damage: the run ends there.
    Recording damaged;
    damaged.Add(rec::SetInt{IntAttr::LineStyle, 1});
    damaged.Add(rec::Bare{Marker::EndPicture});
    std::vector<uint8_t> bytes(damaged.data(), damaged.data() + damaged.byteSize());
    bytes[8 + RecordSpan::Iterator::kSubOffset] |= 0x40;
    EXPECT_EQ(RecordSpan(bytes.data(), bytes.size()).size(), 1u);
}

// The two-at-once test of whole 16-bit points answers as the plain one, and
// writes the same bytes, for every kind of value at and past the edges.
TEST(PackedRecordTest, WholePointsAreJudgedAsThePlainFormJudgesThem) {
    const double values[] = {0, -0.0, 1, -1, 0.5, -0.5, 32767, 32767.5, 32768, -32768, -32768.5, -32769, 65535,
                             65536, 1e10, -2147483648.0, 2147483647.0, 2147483648.0, 4294967296.0 - 32768,
                             std::numeric_limits<double>::denorm_min(), std::numeric_limits<double>::infinity(),
                             -std::numeric_limits<double>::infinity(), std::nan(""), -std::nan("")};
    for (double x : values) {
        for (double y : values) {
            const DlPoint p{x, y};
            uint8_t plain[4] = {1, 2, 3, 4}, fast[4] = {1, 2, 3, 4};
            const bool plainWhole = qzgdi::detail::WholeInt16PointPlain(p, plain);
            EXPECT_EQ(qzgdi::detail::WholeInt16Point(p, fast), plainWhole) << x << " " << y;
            EXPECT_EQ(std::memcmp(plain, fast, sizeof plain), 0) << x << " " << y;
        }
    }
}

// A progress report made again with nothing between joins the last one; a
// report of another value or kind, or after another call, does not.
TEST(PackedRecordTest, AProgressReportMadeAgainSharesOneRecord) {
    Recording recording;
    recording.Add(rec::SetInt{IntAttr::BorderColor, 5});
    for (int i = 0; i < 3; ++i) recording.Add(rec::Status{0, 0, 5, 0, 0});  // not into the colour
    EXPECT_EQ(recording.byteSize(), 16u);
    recording.Add(rec::Status{0, 0, 6, 0, 0});
    recording.Add(rec::Status{3, 0, 6, 0, 0});
    recording.Add(rec::Status{3, 0, 6, 0, 0});
    recording.Add(rec::Status{3, 7, 6, 0, 0});  // a report with a code is a record of its own
    EXPECT_EQ(recording.byteSize(), 16u + 8 + 8 + 32);
    EXPECT_EQ(Lines(recording), (std::vector<std::string>{"DlSetBorderColor 5", "Status 0 0 5 0 0", "Status 0 0 5 0 0",
                                                          "Status 0 0 5 0 0", "Status 0 0 6 0 0", "Status 3 0 6 0 0",
                                                          "Status 3 0 6 0 0", "Status 3 7 6 0 0"}));
}

// A recording grown far past the size where its block is a mapping of its
// own (and moved to larger ones several times) keeps every record, and so do
// its copy and the recording it is moved into.
TEST(PackedRecordTest, ALargeRecordingKeepsEveryRecordAsItGrows) {
    Recording recording;
    constexpr int kBlocks = 48;
    std::vector<uint8_t> rows(1 << 20);
    for (int i = 0; i < kBlocks; ++i) {
        std::fill(rows.begin(), rows.end(), uint8_t(i));
        rows.back() = uint8_t(255 - i);
        recording.Add(rec::ImageRows{{0, 0, 1, 1}, 1024, 1024, -8, 0, rows});
        recording.Add(rec::SetInt{IntAttr::LineStyle, i});
    }
    const Recording copy = recording;
    const Recording moved = std::move(recording);
    for (const Recording *read : {&copy, &moved}) {
        ASSERT_EQ(read->size(), size_t(2 * kBlocks));
        int i = 0;
        for (auto at = read->begin(); at != read->end(); ++at, ++i) {
            const Record record = *at;
            if (i % 2 == 1) {
                EXPECT_EQ(std::get<rec::SetInt>(record).value, i / 2);
                continue;
            }
            const auto &block = std::get<rec::ImageRows>(record);
            ASSERT_EQ(block.bytes.size(), rows.size());
            EXPECT_EQ(block.bytes.front(), uint8_t(i / 2));
            EXPECT_EQ(block.bytes[rows.size() / 2], uint8_t(i / 2));
            EXPECT_EQ(block.bytes.back(), uint8_t(255 - i / 2));
        }
    }
}

// Status calls are packed shorter when they are small progress reports.
TEST(PackedRecordTest, StatusCallsOfEveryFormReadBackExactly) {
    // The rows straddle the limits a short form may have: kinds 255 and 256 around one byte, with
    // -1 below it, and third values 32767 and 40000 around a signed 16-bit number. The others have
    // a nonzero code, fourth or fifth value, which a plain progress report lacks.
    const rec::Status statuses[] = {
        {0, 0, 57, 0, 0}, {0, 0, 100, 0, 0}, {0, 0, -32768, 0, 0}, {255, 0, 32767, 0, 0}, {0, 0, 40000, 0, 0},
        {256, 0, 1, 0, 0}, {-1, 0, 0, 0, 0}, {3, 27, 0, 0, 1}, {2, -64, 0, 0, 0}, {0, 0, 1, 1, 0}, {0, 0, 1, 0, 2},
    };
    Recording recording;
    for (const rec::Status &status : statuses) {
        recording.Append(status);
        // A record without values after each status call. It is found at the odd index only if the
        // status before it was skipped with its true length.
        recording.Append(rec::Bare{Marker::EndPicture});
    }
    ASSERT_EQ(recording.size(), 2 * std::size(statuses));
    for (size_t i = 0; i < std::size(statuses); ++i) {
        const rec::Status &expected = statuses[i];
        SCOPED_TRACE(i);
        const auto status = std::get<rec::Status>(recording[2 * i]);
        EXPECT_EQ(status.kind, expected.kind);
        EXPECT_EQ(status.code, expected.code);
        EXPECT_EQ(status.value1, expected.value1);
        EXPECT_EQ(status.value2, expected.value2);
        EXPECT_EQ(status.severity, expected.severity);
        EXPECT_TRUE(std::holds_alternative<rec::Bare>(recording[2 * i + 1]));
    }
}

TEST(CaptureTest, ACaptureTakesTheDevicesThatOpenItsOutputWithTheirEarlierCalls) {
    qzgdi::testing::Reset();
    qzgdi::Capture capture;
    OutputDescriptor output{}, other{};
    ASSERT_TRUE(capture.Attach(output));
    // The capture can take host events as soon as it is attached, with no device yet in existence.
    capture.Status(0, 0, 1, 0, 0);  // before any device
    Device device{DlCreateDevice(0)};
    Device elsewhere{DlCreateDevice(0)};
    DlSetDeviceNames(device.get(), "a", "b", "c");
    // The device has not joined the capture at this moment, but its names were set earlier. The
    // expected list has the names before this event, so the earlier calls are merged by the order
    // in which they were made, not added when the output opens.
    capture.Status(0, -1, 0, 100, 0);  // between the names and the output, as a conversion makes them
    // This device opens another descriptor, so neither this call nor its DlOpenOutput may appear
    // in the list.
    DlSelectFont(elsewhere.get(), 9);
    ASSERT_EQ(DlOpenOutput(device.get(), "", "", 0, nullptr, &output), 0);
    ASSERT_EQ(DlOpenOutput(elsewhere.get(), "", "", 0, nullptr, &other), 0);  // another output: not captured
    DlSelectFont(device.get(), 2);
    capture.Status(3, 14, 0, 0, 0);
    EXPECT_EQ(Lines(capture.Records()),
              (std::vector<std::string>{"Status 0 0 1 0 0", R"(DlSetDeviceNames "a" "b" "c")", "Status 0 -1 0 100 0",
                                        R"(DlOpenOutput "" "")", "DlSelectFont 2", "Status 3 14 0 0 0"}));
}

TEST(CaptureTest, TheHostsOutputDecidesNotTheThread) {
    qzgdi::testing::Reset();
    qzgdi::Capture capture;
    OutputDescriptor output{};
    ASSERT_TRUE(capture.Attach(output));
    // The capture is attached on the main thread, while the device is created, used and destroyed
    // on the worker. What ties them together is the address of output, passed to both Attach and
    // DlOpenOutput.
    std::thread worker([&] {
        Device device{DlCreateDevice(0)};
        DlOpenOutput(device.get(), "", "", 0, nullptr, &output);
        DlSelectFont(device.get(), 5);
        DlCloseOutput(device.get());
    });
    // The worker must have finished before the records are read, since nothing else here orders
    // the two threads.
    worker.join();
    EXPECT_EQ(Lines(capture.Records()),
              (std::vector<std::string>{R"(DlOpenOutput "" "")", "DlSelectFont 5", "DlCloseOutput"}));
}

TEST(CaptureTest, TheMetafileIsMadeOnlyWhenTheHostWantsIt) {
    const double frame[4] = {0, 0, 40, 30};
    const DlPoint points[2] = {{0, 0}, {40, 30}};
    // Both runs make the same calls, and only the flag passed to Attach differs. The box is filled
    // either way: right is 40 from the frame.
    for (int32_t flags : {0, DL_CAPTURE_NO_METAFILE}) {
        qzgdi::testing::Reset();
        qzgdi::Capture capture;
        OutputDescriptor output{};
        ASSERT_TRUE(capture.Attach(output, flags));
        Device device{DlCreateDevice(0)};
        ASSERT_EQ(DlOpenOutput(device.get(), "", "", 0, nullptr, &output), 0);
        DlBeginPicture(device.get(), "GDF PICTURE");
        DlSetPictureFrame(device.get(), frame);
        DlPolyline(device.get(), 2, points);
        DlEndPicture(device.get());
        // Comes after the end of the picture and before the close, so the metafile is made from a
        // recording with a host event in it.
        capture.Status(0, 0, 50, 0, 0);  // host events among the calls do not disturb the picture
        EXPECT_EQ(DlCloseOutput(device.get()), 0);
        EXPECT_EQ(output.picture.right, 40);
        EXPECT_EQ(output.picture.metafile != nullptr, flags == 0) << flags;
        // Each run hands over at most one metafile, and it is deleted here because the next run
        // starts with a new descriptor.
        if (output.picture.metafile != nullptr) DeleteEnhMetaFile(output.picture.metafile);
    }
}

TEST(CaptureTest, ADeviceOutlivingItsCaptureRecordsOnSafely) {
    qzgdi::testing::Reset();
    // Declared, like output, outside the inner block, so both outlive the capture and the output
    // can still be closed properly.
    Device device{DlCreateDevice(0)};
    OutputDescriptor output{};
    const double frame[4] = {0, 0, 40, 30};
    {
        qzgdi::Capture capture;
        ASSERT_TRUE(capture.Attach(output));
        ASSERT_EQ(DlOpenOutput(device.get(), "", "", 0, nullptr, &output), 0);
        DlBeginPicture(device.get(), "GDF PICTURE");
        DlSetPictureFrame(device.get(), frame);
    }  // the capture is gone
    const DlPoint points[2] = {{0, 0}, {40, 30}};
    // Made after the capture is gone, in the middle of an open picture. The device has to record
    // it by itself from here on.
    DlPolyline(device.get(), 2, points);
    DlEndPicture(device.get());
    EXPECT_EQ(DlCloseOutput(device.get()), 0);
    // The frame was set while the capture still existed. Getting 40 from it after the capture is
    // destroyed shows that the frame was not lost along with it.
    EXPECT_EQ(output.picture.right, 40);
    EXPECT_NE(output.picture.metafile, nullptr) << "the picture so far moved back to the device";
    if (output.picture.metafile != nullptr) DeleteEnhMetaFile(output.picture.metafile);
}

TEST(CaptureTest, CapturesOnDifferentThreadsDoNotMix) {
    qzgdi::testing::Reset();
    constexpr int kThreads = 4;
    constexpr int kCalls = 500;
    // One capture for each thread. The array outlives the threads, as they are joined below, and
    // each thread touches only its own element.
    std::array<qzgdi::Capture, kThreads> captures;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([t, &captures] {
            qzgdi::Capture &capture = captures[size_t(t)];
            // Device and output are local to the thread, so the threads share nothing here except
            // what the library keeps for itself.
            OutputDescriptor output{};
            capture.Attach(output, DL_CAPTURE_NO_METAFILE);
            Device device{DlCreateDevice(0)};
            DlOpenOutput(device.get(), "", "", 0, nullptr, &output);
            for (int i = 0; i < kCalls; ++i) {
                // The point carries the thread number in x and the call number in y. A record that
                // strays into another capture, or out of order, therefore gives itself away.
                const DlPoint point{double(t), double(i)};
                DlPolyline(device.get(), 1, &point);
                capture.Status(0, 0, i, t, 0);
            }
            DlCloseOutput(device.get());
        });
    }
    for (std::thread &thread : threads) thread.join();
    for (int t = 0; t < kThreads; ++t) {
        // The records are checked from a copy, so copying a long mixed recording is tested as
        // well.
        const Recording recording = zt::CopyOf(captures[size_t(t)].Records());
        // An open, 500 pairs of polyline and status, and a close: 2 + 2 * 500 = 1002 records. A
        // lost or strayed record already changes this number.
        ASSERT_EQ(recording.size(), size_t(2 + 2 * kCalls));
        size_t i = 0;
        for (const Record &record : recording) {
            // Leaves out index 0, the open, and index 1001, the close.
            if (i > 0 && i <= 2 * kCalls) {
                // Two records belong to each call: indexes 1 and 2 give call 0, and 999 and 1000
                // give call 499. The odd index is the polyline, the even one the status.
                const int call = int(i - 1) / 2;
                if (i % 2 == 1) {
                    const auto &line = std::get<rec::Polyline>(record);
                    ASSERT_EQ(line.points.size(), 1u);
                    EXPECT_EQ(line.points[0].x, t);
                    EXPECT_EQ(line.points[0].y, call);
                } else {
                    // The fourth argument of Status comes back as value2, which is where the
                    // thread put its number.
                    EXPECT_EQ(std::get<rec::Status>(record).value2, t);
                }
            }
            ++i;
        }
    }
}

// Attribute and marker calls on a captured device are recorded as the
// recording itself records them, byte for byte: values that pack and values
// that need records of their own, host events between them, a missing colour,
// and enough calls for the block to grow many times over.
TEST(CaptureTest, AttributeCallsRecordAsTheRecordingDoesAsItGrows) {
    qzgdi::testing::Reset();
    qzgdi::Capture capture;
    OutputDescriptor output{};
    ASSERT_TRUE(capture.Attach(output, DL_CAPTURE_NO_METAFILE));
    Device device{DlCreateDevice(0)};
    ASSERT_EQ(DlOpenOutput(device.get(), "", "", 0, nullptr, &output), 0);
    const size_t before = capture.Records().byteSize();  // seals what came before

    Recording expected;
    const int32_t values[] = {0, 7, -1, 32767, -32768, 32768, 40000, -40000, 7};
    for (int i = 0; i < 60000; ++i) {
        const DlColor color{int16_t(values[size_t(i) % std::size(values)] + i % 3), 0, 0};
        const int32_t value = color.index;
        if (i % 4 != 0) {
            DlSetFillColor(device.get(), &color);
            expected.Add(rec::SetInt{IntAttr::FillColor, value});
        }
        DlSetLineColor(device.get(), &color);
        DlSetMarkerColor(device.get(), &color);
        DlSetTextColor(device.get(), i % 5 == 0 ? nullptr : &color);
        DlSetBorderColor(device.get(), &color);
        expected.Add(rec::SetInt{IntAttr::LineColor, value});
        expected.Add(rec::SetInt{IntAttr::MarkerColor, value});
        if (i % 5 != 0) expected.Add(rec::SetInt{IntAttr::TextColor, value});
        expected.Add(rec::SetInt{IntAttr::BorderColor, value});
        DlSetAreaEdges(device.get(), int16_t(i % 2));
        expected.Add(rec::SetInt{IntAttr::AreaEdges, i % 2});
        if (i % 3 == 0) {
            DlBeginArea(device.get());
            DlCloseFigure(device.get());
            DlEndArea(device.get());
            expected.Add(rec::Bare{Marker::BeginArea});
            expected.Add(rec::Bare{Marker::CloseFigure});
            expected.Add(rec::Bare{Marker::EndArea});
        }
        if (i % 10 == 0) {
            capture.Status(0, 0, i % 100, 0, 0);
            expected.Add(rec::Status{0, 0, i % 100, 0, 0});
        }
    }
    const RecordSpan records = capture.Records().From(before);
    ASSERT_GT(records.byteSize(), size_t(1) << 20);
    ASSERT_EQ(records.byteSize(), expected.byteSize());
    EXPECT_EQ(std::memcmp(records.data(), expected.data(), expected.byteSize()), 0);
    EXPECT_EQ(Lines(records), Lines(expected));
    int32_t pending = 1;
    DlGetError(device.get(), 0, &pending, nullptr);
    EXPECT_EQ(pending, 0);
    DlCloseOutput(device.get());
}

// An error injected after an attribute or marker call is left pending by
// that call, on a captured device as on any other, and the calls are still
// recorded; so is a call after the capture is gone.
TEST(CaptureTest, InjectedErrorsFollowTheAttributeCallTheyAreFor) {
    struct Case {
        const char *operation;
        void (*call)(DrawingDevice);
        const char *line;
    };
    static const DlColor kColor{3, 0, 0};
    const Case cases[] = {
        {"DlSetLineColor", [](DrawingDevice d) { DlSetLineColor(d, &kColor); }, "DlSetLineColor"},
        {"DlSetAreaEdges", [](DrawingDevice d) { DlSetAreaEdges(d, 1); }, "DlSetAreaEdges"},
        {"DlEndArea", [](DrawingDevice d) { DlEndArea(d); }, "DlEndArea"},
    };
    for (const Case &test : cases) {
        SCOPED_TRACE(test.operation);
        qzgdi::testing::Reset();
        Device device;
        OutputDescriptor output{};
        {
            qzgdi::Capture capture;
            ASSERT_TRUE(capture.Attach(output, DL_CAPTURE_NO_METAFILE));
            device.reset(DlCreateDevice(0));
            ASSERT_EQ(DlOpenOutput(device.get(), "", "", 0, nullptr, &output), 0);
            qzgdi::testing::InjectPendingError(test.operation, 302, 77, 2);
            for (int call = 0; call < 4; ++call) {
                test.call(device.get());
                int32_t pending = 0;
                int16_t pair[2] = {0, 0};
                DlGetError(device.get(), 0, &pending, pair);
                EXPECT_EQ(pending, call == 2 ? 1 : 0) << call;
                if (call == 2) {
                    EXPECT_EQ(pair[0], 302);
                    EXPECT_EQ(pair[1], 77);
                }
            }
            size_t made = 0;
            for (const std::string &line : Lines(capture.Records())) made += line.find(test.line) != std::string::npos;
            EXPECT_EQ(made, 4u);
        }  // the capture is gone: the device records on into its own picture
        test.call(device.get());
        int32_t pending = 1;
        DlGetError(device.get(), 0, &pending, nullptr);
        EXPECT_EQ(pending, 0);
        DlCloseOutput(device.get());
    }
    qzgdi::testing::Reset();
}

}  // namespace
