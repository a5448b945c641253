// Image orders: collecting rows, merging three rasters into one four-bit
// image, banding large images, and what bad image input may not do.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "gdf/gdf.h"
#include "zrecording/capture.h"
#include "setup/SetupBlock.h"
#include "support/conversion.h"
#include "support/gdf_writer.h"
#include "support/trace_lines.h"
#include "zplatform/testing.h"

using namespace zared;

namespace {

using Lines = std::vector<std::string>;
using zt::ByteString;
using zt::GdfWriter;

// One-bit images index this palette with each pixel's bit: entry 0 is white and entry 1 is black.
const std::string kBilevelPalette = "DlSetPalette 0 2 255 255 255 0 0 0";
// The first eight entries follow the plane bits of a merged pixel: 4 is red, 2 is green and 1 is
// blue, so index 5 gives 255 0 255. The other eight are zeros, as three planes reach no index
// above 7.
const std::string kColorPalette =
    "DlSetPalette 0 16 0 0 0 0 0 255 0 255 0 0 255 255 255 0 0 255 0 255 255 255 0 255 255 255"
    " 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0";

// Status lines are kept beside the image lines, so a test that compares the whole list also fails
// on an unexpected error report. A plain image leaves four lines: palette, begin, rows and end,
// which is why tests read index 1 for the rectangle and index 2 for the rows.
Lines ImageLines(const std::vector<std::string> &orderLines) {
    return zt::LinesStartingWith(orderLines, {"DlSetPalette", "DlBeginImage", "DlImageRows", "DlEndImage", "Status "});
}

Lines ImageLines(const GdfWriter &gdf) { return ImageLines(zt::Convert(gdf.Bytes()).OrderLines()); }

std::string Hex(const ByteString &bytes) {
    std::string text;
    // Two hex digits and the terminating zero that snprintf writes.
    char pair[3];
    for (uint8_t byte : bytes) {
        std::snprintf(pair, sizeof pair, "%02x", byte);
        text += pair;
    }
    return text;
}

// `count` rows of `stride` bytes: the bytes `row(r)` gives, then zeros.
ByteString Rows(int count, int stride, const std::function<ByteString(int)> &row) {
    ByteString all;
    for (int r = 0; r < count; ++r) {
        ByteString bytes = row(r);
        // The resize works both ways: a short row is padded with zeros, and a row longer than the
        // stride would be cut to it.
        bytes.resize(size_t(stride), 0);
        all.insert(all.end(), bytes.begin(), bytes.end());
    }
    return all;
}

// The picture window runs from 0, 0 to x1, y1. It matters beyond framing the picture, because an
// image begun without a corner is stretched over this window.
GdfWriter Picture(double x1 = 100, double y1 = 100) {
    GdfWriter gdf;
    gdf.Header(0, 0, x1, y1);
    return gdf;
}

// Data for a begin image order without the opposite corner: the point, two zero bytes, then width
// and height in pixels. The point goes through the writer, so it takes that writer's coordinate
// format.
ByteString BeginAt(const GdfWriter &gdf, double x, double y, int width, int height) {
    return zt::Join({gdf.Point(x, y), {0x00, 0x00}, GdfWriter::Int16(width), GdfWriter::Int16(height)});
}

// The same data followed by the opposite corner, which makes the image fill the rectangle between
// the two points.
ByteString BeginAt(const GdfWriter &gdf, double x, double y, int width, int height, double cx, double cy) {
    return zt::Join({BeginAt(gdf, x, y, width, height), gdf.Point(cx, cy)});
}

// Data for order 0x91, which carries no point because the image starts at the current position. A
// corner may still be joined on behind it.
ByteString BeginHere(int width, int height) {
    return zt::Join({{0x00, 0x00}, GdfWriter::Int16(width), GdfWriter::Int16(height)});
}

// One raster: begin image at given position, its rows, end image.
void Raster(GdfWriter &gdf, int width, int height, const std::vector<ByteString> &rows) {
    // The position is 0, height and the corner is width, 0, so a pixel covers one unit and the
    // rectangle in the expected lines reads "0 height width 0".
    gdf.Order(0xD1, BeginAt(gdf, 0, height, width, height, width, 0));
    for (const ByteString &row : rows) gdf.Order(0x92, row);
    gdf.Order(0x93);
}

TEST(BilevelImageTest, RowsGoIntoWordAlignedRowsAndOutInOneCall) {
    GdfWriter gdf = Picture();
    gdf.Order(0xD1, BeginAt(gdf, 10, 90, 100, 50, 110, 40));
    // A row of 100 pixels needs 13 bytes, and the stored stride is the next multiple of four, 16.
    // Every row has its own byte value, so a swapped or shifted row would show.
    for (int r = 0; r < 50; ++r) gdf.Order(0x92, ByteString(13, uint8_t(r + 1)));
    gdf.Order(0x93);
    const ByteString expected = Rows(50, 16, [](int r) { return ByteString(13, uint8_t(r + 1)); });
    EXPECT_EQ(ImageLines(gdf), (Lines{
                                   kBilevelPalette,
                                   "DlBeginImage 10 90 110 40 100 50 -1 0 1 3 0",
                                   "DlImageRows 10 90 110 40 100 50 -1 1 " + Hex(expected),
                                   "DlEndImage",
                               }));
}

// The stride is the width in bits rounded up to 32 and counted in bytes: 33 pixels need two words,
// so 8 bytes, while 32 pixels fit in one, so 4.
TEST(BilevelImageTest, StrideFillsWholeWords) {
    struct Case {
        int width, stride;
    };
    for (const Case c : {Case{33, 8}, Case{32, 4}, Case{1, 4}, Case{100, 16}}) {
        GdfWriter gdf = Picture();
        Raster(gdf, c.width, 1, {ByteString(size_t((c.width + 7) / 8), 0xFF)});
        const Lines lines = ImageLines(gdf);
        ASSERT_EQ(lines.size(), 4u) << c.width;
        // The row's bytes come back whole, even the bits beyond the width: for one pixel 0xFF is
        // sent and ff000000 expected. Only the bytes added to fill the word are zero.
        ByteString row(size_t((c.width + 7) / 8), 0xFF);
        row.resize(size_t(c.stride), 0);
        const std::string rect = "0 1 " + std::to_string(c.width) + " 0 " + std::to_string(c.width);
        EXPECT_EQ(lines[2], "DlImageRows " + rect + " 1 -1 1 " + Hex(row)) << c.width;
    }
}

TEST(BilevelImageTest, WithoutCornerTheImageSpansThePictureWindow) {
    GdfWriter gdf = Picture(100, 80);
    // Neither the current position 5, 5 nor the 7, 7 given below shows in the result. Without a
    // corner both images take the window's top left 0, 80 and bottom right 100, 0.
    gdf.Order(0x21, gdf.Point(5, 5));
    gdf.Order(0x91, BeginHere(8, 1));
    gdf.Order(0x93);
    gdf.Order(0xD1, BeginAt(gdf, 7, 7, 8, 1));
    gdf.Order(0x93);
    const Lines lines = ImageLines(gdf);
    // Two images of four lines each, so their begin lines stand at 1 and 5.
    ASSERT_EQ(lines.size(), 8u);
    EXPECT_EQ(lines[1], "DlBeginImage 0 80 100 0 8 1 -1 0 1 3 0");
    EXPECT_EQ(lines[5], "DlBeginImage 0 80 100 0 8 1 -1 0 1 3 0");
}

TEST(BilevelImageTest, PositionIsTransformedTheCornerIsNot) {
    GdfWriter gdf = Picture();
    gdf.Order(0x24, zt::Join({{0x00, 0x00, 0x00, 0x0C}, gdf.Values({10, 20})}));  // translation
    gdf.Order(0xD1, BeginAt(gdf, 0, 50, 8, 1, 40, 0));
    gdf.Order(0x93);
    gdf.Order(0x21, gdf.Point(1, 1));
    gdf.Order(0x91, zt::Join({BeginHere(8, 1), gdf.Point(40, 0)}));
    gdf.Order(0x93);
    const Lines lines = ImageLines(gdf);
    ASSERT_EQ(lines.size(), 8u);
    // The translation by 10, 20 moves the position 0, 50 to 10, 70, while the corner 40, 0 arrives
    // as written.
    EXPECT_EQ(lines[1], "DlBeginImage 10 70 40 0 8 1 -1 0 1 3 0");
    // The current position is moved as well: 1, 1 becomes 11, 21.
    EXPECT_EQ(lines[5], "DlBeginImage 11 21 40 0 8 1 -1 0 1 3 0");
}

TEST(ColorImageTest, ThreeRastersOfOneSizeWithTheOrMixAreMergedIntoFourBits) {
    GdfWriter gdf = Picture();
    gdf.Order(0x0C, {0x01});
    Raster(gdf, 64, 64, {{0x80}});        // red: pixel 0
    Raster(gdf, 64, 64, {{0x40}});        // green: pixel 1
    Raster(gdf, 64, 64, {{0x80, 0x01}});  // blue: pixels 0 and 15
    // Four bits for each of 64 pixels make 32 bytes a row. Pixel 0 is the high half of byte 0, red
    // 4 plus blue 1, and pixel 1 the low half, green 2, which gives 0x52. Pixel 15 is the low half
    // of byte 7. The 63 rows that no raster sends stay zero.
    ByteString expected(32 * 64, 0);
    expected[0] = 0x52;  // pixel 0: red and blue, pixel 1: green
    expected[7] = 0x01;  // pixel 15: blue
    EXPECT_EQ(ImageLines(gdf), (Lines{
                                   kColorPalette,
                                   "DlBeginImage 0 64 64 0 64 64 -4 0 1 3 0",
                                   "DlImageRows 0 64 64 0 64 64 -4 1 " + Hex(expected),
                                   "DlEndImage",
                               }));
}

TEST(ColorImageTest, WithoutTheOrMixEveryRasterIsItsOwnImage) {
    GdfWriter gdf = Picture();
    gdf.Order(0x0C, {0x02});
    for (int i = 0; i < 3; ++i) Raster(gdf, 64, 64, {{0x80}});
    // One bit for each of 64 pixels makes 8 bytes a row. Only the first row was sent, so the
    // others are expected as zeros.
    const std::string rows = Hex(Rows(64, 8, [](int r) { return r == 0 ? ByteString{0x80} : ByteString{}; }));
    const Lines one = {kBilevelPalette, "DlBeginImage 0 64 64 0 64 64 -1 0 1 3 0",
                       "DlImageRows 0 64 64 0 64 64 -1 1 " + rows, "DlEndImage"};
    Lines expected;
    for (int i = 0; i < 3; ++i) expected.insert(expected.end(), one.begin(), one.end());
    EXPECT_EQ(ImageLines(gdf), expected);
}

TEST(ColorImageTest, TheNextImageOfAnotherSizeOrNoneMakesABilevelImage) {
    GdfWriter gdf = Picture();
    gdf.Order(0x0C, {0x01});
    // The look-ahead from this raster meets one 16 pixels wide, and the second raster finds none
    // after it, so both keep the one-bit form in spite of the mix.
    Raster(gdf, 8, 1, {{0xF0}});
    Raster(gdf, 16, 1, {{0x0F, 0xFF}});
    EXPECT_EQ(ImageLines(gdf), (Lines{
                                   kBilevelPalette,
                                   "DlBeginImage 0 1 8 0 8 1 -1 0 1 3 0",
                                   "DlImageRows 0 1 8 0 8 1 -1 1 f0000000",
                                   "DlEndImage",
                                   kBilevelPalette,
                                   "DlBeginImage 0 1 16 0 16 1 -1 0 1 3 0",
                                   "DlImageRows 0 1 16 0 16 1 -1 1 0fff0000",
                                   "DlEndImage",
                               }));
}

TEST(ColorImageTest, LaterRastersOfAnotherSizeAreCutToTheFirst) {
    GdfWriter gdf = Picture();
    gdf.Order(0x0C, {0x01});
    Raster(gdf, 8, 1, {{0x80}});
    // The look-ahead passes begin image at current position by, so this
    // larger raster becomes the second plane: its second row and its bits
    // beyond the eighth are dropped.
    gdf.Order(0x91, BeginHere(16, 2));
    gdf.Order(0x92, {0xFF, 0xFF});
    gdf.Order(0x92, {0xFF, 0xFF});
    gdf.Order(0x93);
    // This raster has the first one's size and is the one the look-ahead finds, so it decides for
    // four bits. As the third plane it sets no blue bits.
    Raster(gdf, 8, 1, {{}});
    const Lines lines = ImageLines(gdf);
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[1], "DlBeginImage 0 1 8 0 8 1 -4 0 1 3 0");
    // Pixel 0 has red 4 and green 2, so 6. The other seven have green alone, so 2.
    EXPECT_EQ(lines[2], "DlImageRows 0 1 8 0 8 1 -4 1 62222222");
}

// A later raster smaller than the first takes its own size within the
// first's buffer, whatever its rows hold: a shorter second raster takes no
// rows beyond its own height, a narrower third sets no bits beyond its own
// width. (Begin image at current position is passed over by the look-ahead,
// so it can be the smaller raster of a four-bit image.)
TEST(ColorImageTest, LaterSmallerRastersKeepToTheirOwnSize) {
    const ByteString full{0xFF, 0xFF};
    GdfWriter gdf = Picture();
    gdf.Order(0x0C, {0x01});
    Raster(gdf, 16, 2, {full, full});  // red everywhere
    // The four-bit form is settled by the look-ahead, which finds the full-size raster two orders
    // groups further on, not by this smaller one.
    gdf.Order(0x91, BeginHere(16, 1));  // green, one row high
    gdf.Order(0x92, full);
    gdf.Order(0x92, full);
    gdf.Order(0x93);
    Raster(gdf, 16, 2, {{}, {}});
    Raster(gdf, 16, 2, {full, full});  // red everywhere
    Raster(gdf, 16, 2, {{}, {}});
    gdf.Order(0x91, BeginHere(4, 2));  // blue, four pixels wide
    gdf.Order(0x92, full);
    gdf.Order(0x92, full);
    gdf.Order(0x93);
    const Lines rows = zt::LinesStartingWith(ImageLines(gdf), {"DlImageRows"});
    ASSERT_EQ(rows.size(), 2u);
    // A row is 16 digits here. Green reaches the first row only, so it holds 4 + 2 = 6 and the
    // second keeps the red 4, although two full green rows were sent.
    EXPECT_EQ(rows[0], "DlImageRows 0 2 16 0 16 2 -4 1 66666666666666664444444444444444");
    // Blue covers the first four pixels of both rows, 4 + 1 = 5. The rectangle is the whole window
    // because the last raster, begun without a corner, sets it; in the first image the last raster
    // had one.
    EXPECT_EQ(rows[1], "DlImageRows 0 100 100 0 16 2 -4 1 55554444444444445555444444444444");
}

// A later raster of a one-bit image writes its bits within its own width and
// the first's, whichever is smaller; the rest of the row, its padding
// included, keeps what the first raster left there.
TEST(BilevelImageTest, ALaterRasterWritesWithinTheSmallerWidthOnly) {
    struct Case {
        const char *name;
        int firstWidth;
        std::vector<ByteString> firstRows;
        int laterWidth, laterHeight;
        ByteString laterRow;
        const char *row;
    };
    // The later bits replace the old ones instead of being mixed in. In "narrower", the top four
    // bits of 0xA5 go over those of 0x0F and give af. In "bits cut inside a byte", three one bits
    // go over 0x0F, 0000 1111, and give 1110 1111, ef.
    const Case cases[] = {
        {"narrower", 16, {{0x0F, 0x0F}}, 4, 1, {0xA5, 0xFF}, "af0f0000"},
        {"as wide, one pixel", 1, {}, 1, 3, {0x01}, "00000000"},
        {"as wide, padding left by the first", 8, {{0x0F, 0xFF}}, 8, 1, {0xF0, 0x0F}, "f0ff0000"},
        {"wider", 4, {}, 12, 1, {0xFF, 0xFF}, "f0000000"},
        {"wider, bits cut inside a byte", 3, {{0x0F}}, 40, 1, {0xFF, 0xFF, 0xFF, 0xFF, 0xFF}, "ef000000"},
        {"later row shorter than its width", 16, {{0xFF, 0xFF}}, 16, 1, {0x00}, "00ff0000"},
    };
    for (const Case &c : cases) {
        GdfWriter gdf = Picture();
        gdf.Order(0xD1, BeginAt(gdf, 0, 1, c.firstWidth, 1, c.firstWidth, 0));
        for (const ByteString &row : c.firstRows) gdf.Order(0x92, row);
        // No end image order comes before this second begin, so it continues the open image. No OR
        // mix is set either, so the image stays at one bit.
        gdf.Order(0x91, BeginHere(c.laterWidth, c.laterHeight));
        gdf.Order(0x92, c.laterRow);
        gdf.Order(0x93);
        const Lines lines = ImageLines(gdf);
        ASSERT_EQ(lines.size(), 4u) << c.name;
        const std::string &rows = lines[2];
        // Only the last field, the row bytes in hex, is compared, which keeps the cases
        // independent of the rectangle and size fields.
        EXPECT_EQ(rows.substr(rows.rfind(' ') + 1), c.row) << c.name;
    }
}

TEST(ColorImageTest, AFourthRasterBeforeTheEndSetsNothing) {
    GdfWriter gdf = Picture();
    gdf.Order(0x0C, {0x01});
    Raster(gdf, 8, 1, {{0xFF}});
    Raster(gdf, 8, 1, {{}});
    gdf.Order(0xD1, BeginAt(gdf, 0, 1, 8, 1, 8, 0));
    gdf.Order(0xD1, BeginAt(gdf, 0, 1, 8, 1, 8, 0));  // a fourth begin image
    // These bits follow the fourth begin image and must not land in the blue plane: the result
    // stays red only, 4 for every pixel, where blue would make it 5.
    gdf.Order(0x92, {0xFF});
    gdf.Order(0x93);
    const Lines lines = ImageLines(gdf);
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[2], "DlImageRows 0 1 8 0 8 1 -4 1 44444444");
}

TEST(ImageBandTest, LargeImagesGoInBandsOfEqualHeight) {
    GdfWriter gdf = Picture(2000, 200);
    gdf.Order(0xD1, BeginAt(gdf, 0, 200, 2000, 200, 2000, 0));
    // A row is 250 bytes of its own number, stored in 252. Rows 0 to 99 form the upper band and
    // rows 100 to 199 the lower.
    for (int r = 0; r < 200; ++r) gdf.Order(0x92, ByteString(250, uint8_t(r)));
    gdf.Order(0x93);
    auto row = [](int r) { return ByteString(250, uint8_t(r)); };
    const std::string upper = Hex(Rows(100, 252, row));
    const std::string lower = Hex(Rows(100, 252, [&](int r) { return row(r + 100); }));
    // One begin and one end enclose both bands. The rectangle is divided like the rows: the first
    // band covers y from 200 to 100, the second from 100 to 0.
    EXPECT_EQ(ImageLines(gdf), (Lines{
                                   kBilevelPalette,
                                   "DlBeginImage 0 200 2000 0 2000 200 -1 0 1 3 0",
                                   "DlImageRows 0 200 2000 100 2000 100 -1 1 " + upper,
                                   "DlImageRows 0 100 2000 0 2000 100 -1 1 " + lower,
                                   "DlEndImage",
                               }));
}

TEST(ImageInputTest, RowsBeyondTheHeightOrTheStrideChangeNothingOutsideTheImage) {
    GdfWriter gdf = Picture();
    Raster(gdf, 8, 2, {ByteString(10, 0xAA), ByteString(10, 0xBB), ByteString(10, 0xCC)});
    // The mix is set only after the first raster. Set earlier, that raster would find the next one
    // of its own size and start a four-bit image itself.
    gdf.Order(0x0C, {0x01});
    for (int plane = 0; plane < 3; ++plane)
        Raster(gdf, 8, 2, {ByteString(10, 0xFF), ByteString(255, 0xFF), ByteString(10, 0xFF)});
    const Lines lines = ImageLines(gdf);
    ASSERT_EQ(lines.size(), 8u);
    // The stride is 4, so a ten-byte row keeps four bytes, and the third row, beyond the height of
    // 2, is dropped.
    EXPECT_EQ(lines[2], "DlImageRows 0 2 8 0 8 2 -1 1 aaaaaaaabbbbbbbb");
    EXPECT_EQ(lines[6], "DlImageRows 0 2 8 0 8 2 -4 1 7777777777777777");
}

TEST(ImageInputTest, AnEmptyOrNegativeSizeGivesNoImageAtAll) {
    for (const auto &[width, height] : {std::pair{0, 5}, {5, 0}, {-8, 2}, {8, -2}}) {
        GdfWriter gdf = Picture();
        gdf.Order(0x0C, {0x01});
        Raster(gdf, width, height, {{0xFF}});
        gdf.Order(0x92, {0xFF});  // no image in progress either
        gdf.Order(0x93);
        // Not even a palette or status line is expected: the size is refused before anything
        // reaches the device.
        EXPECT_EQ(ImageLines(gdf), Lines{}) << width << "x" << height;
    }
}

TEST(ImageInputTest, AnEmptyBeginImageInsideAnImageIsPassedOver) {
    GdfWriter gdf = Picture();
    gdf.Order(0xD1, BeginAt(gdf, 0, 2, 8, 2, 8, 0));
    gdf.Order(0x92, {0xAA});
    // The width of 0 makes this order count for nothing: the rectangle stays the first one's, and
    // the row that follows goes into row 2 of the open image.
    gdf.Order(0xD1, BeginAt(gdf, 50, 50, 0, 2, 60, 40));
    gdf.Order(0x92, {0xBB});
    gdf.Order(0x93);
    const Lines lines = ImageLines(gdf);
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[1], "DlBeginImage 0 2 8 0 8 2 -1 0 1 3 0");
    EXPECT_EQ(lines[2], "DlImageRows 0 2 8 0 8 2 -1 1 aa000000bb000000");
}

TEST(ImageInputTest, AnImageLeftOpenAtTheEndIsFreed) {
    const size_t blocksBefore = ZpLiveGlobalBlocks();
    GdfWriter gdf = Picture();
    gdf.Order(0xD1, BeginAt(gdf, 0, 2, 8, 2, 8, 0));
    gdf.Order(0x92, {0xAA});
    const zt::Conversion conversion = zt::Convert(gdf.Bytes());
    // The palette is sent when the image begins, but DlBeginImage only when it ends, so an image
    // left open shows the palette alone.
    EXPECT_EQ(ImageLines(conversion.OrderLines()), (Lines{kBilevelPalette}));
    EXPECT_EQ(conversion.result, 0);
    EXPECT_EQ(ZpLiveGlobalBlocks(), blocksBefore);
}

TEST(ImageLookAheadTest, InputEndingInsideAnOrderFailsTheLookAhead) {
    struct Case {
        const char *what;
        ByteString tail;
        Lines expected;
    };
    // Two status lines come from one flaw in the input: the look-ahead meets it first, then the
    // ordinary reading reaches the same place. In the first two cases the image is not begun. In
    // the last it is, at one bit, so the palette stands between the two reports.
    const Case cases[] = {
        {"order data cut short", {0x92, 20, 1, 2, 3}, {"Status 3 14 0 0 0", "Status 3 14 0 0 0"}},
        {"begin image cut short", {0xD1, 12, 0, 0}, {"Status 3 14 0 0 0", "Status 3 14 0 0 0"}},
        // The framing failure ends the look-ahead as the end of the data would.
        {"length byte missing", {0x92}, {"Status 3 14 0 0 0", kBilevelPalette, "Status 3 14 0 0 0"}},
    };
    for (const Case &c : cases) {
        GdfWriter gdf = Picture();
        gdf.Order(0x0C, {0x01});
        gdf.Order(0xD1, BeginAt(gdf, 0, 2, 8, 2, 8, 0));
        // The tail goes in without the writer's framing, since a well-formed order could not
        // promise more bytes than it brings: the first case announces 20 and holds 3.
        gdf.Raw(c.tail);
        EXPECT_EQ(ImageLines(gdf), c.expected) << c.what;
    }
}

TEST(ImageLookAheadTest, TheInputIsSetBackAfterTheLookAhead) {
    GdfWriter gdf = Picture();
    gdf.Order(0x0C, {0x01});
    gdf.Order(0xD1, BeginAt(gdf, 0, 1, 8, 1, 8, 0));
    gdf.Order(0xC1, gdf.Points({{1, 2}, {3, 4}}));  // passed over by the look-ahead, drawn after it
    gdf.Order(0x92, {0x80});
    gdf.Order(0x93);
    Raster(gdf, 8, 1, {{0x80}});
    Raster(gdf, 8, 1, {{0x80}});
    const Lines lines = zt::Convert(gdf.Bytes()).OrderLines();
    EXPECT_NE(std::find(lines.begin(), lines.end(), "DlPolyline 2 1 2 3 4"), lines.end());
    const Lines images = ImageLines(lines);
    ASSERT_EQ(images.size(), 4u);
    // All three rasters set pixel 0 only, so it is 4 + 2 + 1 = 7. The first raster's row also
    // shows that reading resumed right after its begin image order.
    EXPECT_EQ(images[2], "DlImageRows 0 1 8 0 8 1 -4 1 70000000");
}

// Calls the image handlers on a context of their own, to make memory fail
// exactly where the handlers take it.
class ImageMemoryTest : public ::testing::Test {
protected:
    void SetUp() override {
        output_.callback = zt::RecordingStatusCallback;
        output_.callbackData = reinterpret_cast<intptr_t>(&sink_);
        setup_->output = &output_;
        setup_->device = zt::CapturedDevice(capture_);
        ASSERT_NE(setup_->device, nullptr);
        context_->setup = setup_.get();
        // No picture header is read here, so the coordinate size and decoders that the handlers
        // use are set by hand, for 16-bit integers.
        context_->coordSize = 2;
        context_->decodePoints = DecodeInt16Points;
        context_->decodeValues = DecodeInt16Values;
        // Counted last, so that blocks taken while the device was made belong to the baseline.
        blocksBefore_ = ZpLiveGlobalBlocks();
    }
    void TearDown() override {
        // Forced failure is switched off first, so a test that stopped early does not pass it on
        // to the next. The count is compared before the device is destroyed, because the baseline
        // was taken with the device alive.
        ZpFailGlobalAllocAfter(-1);
        ReleaseImage(context_.get());
        EXPECT_EQ(ZpLiveGlobalBlocks(), blocksBefore_);
        DlDestroyDevice(setup_->device);
    }
    void Begin(int width, int height) {
        const ByteString data = BeginHere(width, height);
        // The data is put in the context's own order buffer, and the handler is given that buffer,
        // not the local copy.
        std::copy(data.begin(), data.end(), context_->order);
        BeginImage(context_.get(), 0x91, context_->order, int(data.size()));
    }
    Lines Trace() const { return zt::TraceLinesOf(capture_.Records()); }

    std::unique_ptr<SetupBlock> setup_ = std::make_unique<SetupBlock>();
    OutputDescriptor output_{};
    std::unique_ptr<GdfContext> context_ = std::make_unique<GdfContext>();
    qzgdi::Capture capture_;
    zt::StatusSink sink_{&capture_, nullptr};
    size_t blocksBefore_ = 0;
};

TEST_F(ImageMemoryTest, NoMemoryForTheImageBufferLeavesTheImageUnbegun) {
    // With 0 the very next allocation fails, and -1 ends the forced failure.
    ZpFailGlobalAllocAfter(0);
    Begin(8, 2);
    ZpFailGlobalAllocAfter(-1);
    const uint8_t row[1] = {0xFF};
    // With no image begun, this row and the end must do nothing. The trace has no palette line
    // either, so the buffer is taken before the palette is sent.
    ImageData(context_.get(), row, 1);
    EndImage(context_.get());
    EXPECT_EQ(context_->planeCount, 0);
    EXPECT_EQ(Trace(), (Lines{"Status 3 27 0 0 0"}));
}

TEST_F(ImageMemoryTest, NoMemoryForTheBandBlockEndsTheImageUndrawn) {
    Begin(8, 2);
    // The image buffer already exists at this point, so the allocation that fails is the one
    // EndImage makes for the band block. The image buffer must still be released.
    ZpFailGlobalAllocAfter(0);
    EndImage(context_.get());
    EXPECT_EQ(context_->planeCount, 0);
    EXPECT_EQ(context_->imageBuffer, nullptr);
    EXPECT_EQ(Trace(), (Lines{kBilevelPalette, "Status 3 27 0 0 0", "DlEndImage"}));
}

TEST(BandRowCountTest, BandsHoldAtMostTheLargestBlockAndAreAsEqualAsTheHeightAllows) {
    struct Case {
        int32_t stride;
        int16_t height;
        int32_t rows;
    };
    // The height is divided by the number of bands and rounded up. 301 rows of 252 bytes go in
    // three bands of 101, 101 and 99. For 32767 rows of 4 bytes, four bands would hold 8192 rows,
    // 32768 bytes, which is too much, so five bands of at most 6554 rows are used.
    for (const Case c : {Case{252, 200, 100}, Case{16, 50, 50}, Case{252, 301, 101}, Case{16384, 2, 1},
                         Case{4, 32767, 6554}}) {
        auto context = std::make_unique<GdfContext>();
        context->imageStride = c.stride;
        context->imageHeight = c.height;
        EXPECT_EQ(BandRowCount(context.get()), c.rows) << c.stride << " " << c.height;
    }
}

}  // namespace
