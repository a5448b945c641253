// Segment calls and image look-aheads read parts of the input again. Segment
// calls together are bounded by max(256 MiB, 16 x the input's size), which
// plausible pictures stay far below: a call segment order starts no call once
// the bytes earlier calls read again (from the segment's recorded position to
// the end of the end segment order that returned) have reached the bound.
// Look-aheads are exact and each byte is scanned once, however many images
// look ahead.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>

#include "core_helpers.h"

namespace core_test {
namespace {

const ByteString kSegmentA = {'A', 0, 0, 0};

Lines Grep(const Lines &lines, const std::string &prefix) {
    Lines found;
    for (const std::string &line : lines)
        if (line.rfind(prefix, 0) == 0) found.push_back(line);
    return found;
}

long Count(const Lines &lines, const std::string &prefix) {
    return std::count_if(lines.begin(), lines.end(),
                         [&](const std::string &line) { return line.rfind(prefix, 0) == 0; });
}

TEST(RereadTest, EveryCallOfAnOrdinaryPictureIsDrawn) {
    GdfWriter gdf = Picture();
    gdf.Order(0x70, kSegmentA);
    gdf.Order(0xC1, gdf.Points({{0, 0}, {10, 10}}));
    gdf.Order(0x71);
    for (int i = 0; i < 500; ++i) gdf.Order(0x07, kSegmentA);
    EXPECT_EQ(Count(OrderLines(gdf), "DlPolyline 2 0 0 10 10"), 501);
}

// A segment of `bytes` bytes or a little more: one line, then orders that
// draw nothing.
void SymbolSegment(GdfWriter &gdf, size_t bytes) {
    gdf.Order(0x70, kSegmentA);
    gdf.Order(0xC1, gdf.Points({{0, 0}, {10, 10}}));
    const size_t start = gdf.Bytes().size();
    while (gdf.Bytes().size() - start < bytes) gdf.Order(0xFE, ByteString(120, 0x40));
    gdf.Order(0x71);
}

// The cases of the re-reading budget's description: a plausible symbol called
// hundreds of times keeps every copy, and images after those calls keep
// their look-ahead.
TEST(RereadTest, ASymbolCalledHundredsOfTimesKeepsEveryCopyAndLaterImagesTheirForm) {
    GdfWriter gdf = Picture();
    SymbolSegment(gdf, 1800);
    for (int i = 0; i < 582; ++i) gdf.Order(0x07, kSegmentA);
    gdf.Order(0x0C, {1});
    const ByteString raster = zt::Join({gdf.Point(0, 800), {0, 0}, GdfWriter::Int16(8), GdfWriter::Int16(1)});
    for (int plane = 0; plane < 3; ++plane) {
        gdf.Order(0xD1, raster);
        gdf.Order(0x92, {0xFF});
        gdf.Order(0x93);
    }
    const Lines lines = OrderLines(gdf);
    EXPECT_EQ(Count(lines, "DlPolyline 2 0 0 10 10"), 583) << "the symbol where it stands and 582 copies";
    EXPECT_EQ(Count(lines, "DlBeginImage"), 1);
    EXPECT_EQ(Count(lines, "DlBeginImage 0 800 1000 0 8 1 -4"), 1) << "one colour image from three rasters";
}

// A segment whose every call reads exactly `bytes` bytes again: from just
// after its begin segment order, where it is recorded, to the end of its end
// segment order. Its line stands last, so a call cut short would lose it.
void SegmentReadAgainInBytes(GdfWriter &gdf, size_t bytes) {
    gdf.Order(0x70, kSegmentA);
    const size_t start = gdf.Bytes().size();
    const ByteString line = gdf.Points({{0, 0}, {10, 10}});
    size_t filler = bytes - (2 + line.size()) - 2;  // all but the line and the end segment order
    while (filler > 0) {
        size_t piece = std::min<size_t>(filler, 2 + 255);  // an order that draws nothing
        if (filler - piece == 1) --piece;
        gdf.Order(0xFE, ByteString(piece - 2, 0x40));
        filler -= piece;
    }
    gdf.Order(0xC1, line);
    gdf.Order(0x71);
    ASSERT_EQ(gdf.Bytes().size() - start, bytes);
}

// The budget is 256 MiB for a file this small. The call that finds the
// bytes read again by earlier calls at the budget is the first passed over;
// one that finds them a byte short still runs to its end.
TEST(RereadTest, TheFirstCallPassedOverIsTheOneThatFindsTheBudgetReached) {
    constexpr size_t kMiB = size_t(1) << 20;
    struct Case {
        const char *what;
        size_t readAgain;
        long calls;
    };
    const Case cases[] = {
        {"256 calls reach the budget exactly", kMiB, 256},
        {"256 calls stay 256 bytes short", kMiB - 1, 257},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        GdfWriter gdf = Picture();
        SegmentReadAgainInBytes(gdf, c.readAgain);
        for (int i = 0; i < 300; ++i) gdf.Order(0x07, kSegmentA);
        gdf.Order(0xC1, gdf.Points({{5, 5}, {6, 6}}));
        const auto start = std::chrono::steady_clock::now();
        const zt::Conversion conversion = zt::Convert(gdf.Bytes());
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(60));
        EXPECT_EQ(conversion.result, 0);
        const Lines lines = conversion.OrderLines();
        EXPECT_EQ(Count(lines, "DlPolyline 2 0 0 10 10") - 1, c.calls) << "calls beside the segment where it stands";
        EXPECT_EQ(Count(lines, "DlPolyline 2 5 5 6 6"), 1) << "the picture goes on after the budget";
    }
}

TEST(RereadTest, TheBudgetIsTheFloorOrSixteenTimesTheFileWhicheverIsLarger) {
    constexpr int64_t kFloor = int64_t(256) << 20;
    constexpr int32_t kLargest = 0x7FFFFFFF;
    struct Case {
        int32_t fileSize;
        int64_t readAgain;
        bool allowed;
    };
    const Case cases[] = {
        {1000, kFloor - 1, true},
        {1000, kFloor, false},
        {-1, kFloor - 1, true},  // a size that could not be measured
        {-1, kFloor, false},
        {16 << 20, kFloor - 1, true},
        {16 << 20, kFloor, false},
        {20 << 20, int64_t(320) * (1 << 20) - 1, true},
        {20 << 20, int64_t(320) * (1 << 20), false},
        {kLargest, 16 * int64_t(kLargest) - 1, true},
        {kLargest, 16 * int64_t(kLargest), false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::to_string(c.fileSize) + " bytes, " + std::to_string(c.readAgain) + " read again");
        BareContext context;
        SetupBlock setup{};
        setup.fileSize = c.fileSize;
        context->setup = &setup;
        context->rereadBytes = c.readAgain;
        EXPECT_EQ(RereadAllowed(context.get()), c.allowed);
    }
}

TEST(RereadTest, LookAheadsOverALongTailScanItOnce) {
    GdfWriter gdf = Picture();
    gdf.Order(0x0C, {1});
    for (int i = 0; i < 2000; ++i) {
        gdf.Order(0x91, zt::Join({{0, 0}, GdfWriter::Int16(8), GdfWriter::Int16(1)}));
        gdf.Order(0x92, {0xFF});
        gdf.Order(0x93);
    }
    for (int i = 0; i < 60000; ++i) gdf.Order(0x0E, {1});
    const auto start = std::chrono::steady_clock::now();
    const zt::Conversion conversion = zt::Convert(gdf.Bytes());
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(20));
    EXPECT_EQ(Count(conversion.OrderLines(), "DlEndImage"), 2000);
}

// Two images that look ahead to the same raster: what the first found is
// reused for the second, and judged against the second's own size.
TEST(RereadTest, AReusedLookAheadIsJudgedAgainstEachImagesSize) {
    GdfWriter gdf = Picture();
    gdf.Order(0x0C, {1});
    for (int width : {8, 16}) {
        gdf.Order(0x91, zt::Join({{0, 0}, GdfWriter::Int16(width), GdfWriter::Int16(1)}));
        gdf.Order(0x92, {0xFF, 0xFF});
        gdf.Order(0x93);
    }
    for (int i = 0; i < 1000; ++i) gdf.Order(0x0E, {1});
    const ByteString raster = zt::Join({gdf.Point(0, 800), {0, 0}, GdfWriter::Int16(16), GdfWriter::Int16(1)});
    for (int plane = 0; plane < 3; ++plane) {
        gdf.Order(0xD1, raster);
        gdf.Order(0x92, {0xFF, 0xFF});
        gdf.Order(0x93);
    }
    const Lines lines = OrderLines(gdf);
    // The second image takes the four-bit form and the first two rasters as
    // its other planes; the third raster, with none after it, is one bit.
    EXPECT_THAT(Grep(lines, "DlBeginImage"),
                ::testing::ElementsAre("DlBeginImage 0 800 1000 0 8 1 -1 0 1 3 0", "DlBeginImage 0 800 1000 0 16 1 -4 0 1 3 0",
                                       "DlBeginImage 0 800 1000 0 16 1 -1 0 1 3 0"));
}

TEST(RereadTest, ThreeRastersStillMergeAfterManyLookAheads) {
    GdfWriter gdf = Picture();
    gdf.Order(0x0C, {1});
    const ByteString raster = zt::Join({gdf.Point(0, 800), {0, 0}, GdfWriter::Int16(8), GdfWriter::Int16(1)});
    for (int i = 0; i < 300; ++i) {  // one-bit images: each looks ahead to the next
        gdf.Order(0x91, zt::Join({{0, 0}, GdfWriter::Int16(16), GdfWriter::Int16(1)}));
        gdf.Order(0x93);
    }
    for (int plane = 0; plane < 3; ++plane) {
        gdf.Order(0xD1, raster);
        gdf.Order(0x92, {0xFF});
        gdf.Order(0x93);
    }
    const Lines lines = OrderLines(gdf);
    EXPECT_EQ(Count(lines, "DlBeginImage 0 800 1000 0 8 1 -4"), 1);
}

}  // namespace
}  // namespace core_test
