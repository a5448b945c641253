// Segment calls and image look-aheads read parts of the input again. Segment
// calls together are bounded by max(256 MiB, 16 x the input's size), which
// plausible pictures stay far below; look-aheads are exact and each byte is
// scanned once, however many images look ahead.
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

TEST(RereadTest, CallsPastTheBudgetArePassedOver) {
    // Each call reads the 1 MB segment again: 320 calls would read 320 MB,
    // past the floor of the budget (256 MiB) for a file this small.
    GdfWriter gdf = Picture();
    constexpr size_t kSegmentBytes = 1 << 20;
    SymbolSegment(gdf, kSegmentBytes);
    for (int i = 0; i < 320; ++i) gdf.Order(0x07, kSegmentA);
    gdf.Order(0xC1, gdf.Points({{5, 5}, {6, 6}}));
    const auto start = std::chrono::steady_clock::now();
    const zt::Conversion conversion = zt::Convert(gdf.Bytes());
    const auto elapsed = std::chrono::steady_clock::now() - start;
    EXPECT_EQ(conversion.result, 0);
    EXPECT_LT(elapsed, std::chrono::seconds(60));
    const Lines lines = conversion.OrderLines();
    const long calls = Count(lines, "DlPolyline 2 0 0 10 10") - 1;
    const long allowed = long((int64_t(256) << 20) / int64_t(kSegmentBytes)) + 1;
    EXPECT_GE(calls, allowed - 2);
    EXPECT_LE(calls, allowed);
    EXPECT_EQ(Count(lines, "DlPolyline 2 5 5 6 6"), 1) << "the picture goes on after the budget";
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
