// Segment calls and image look-aheads read parts of the input again; their
// total is bounded by a multiple of the input's size. Ordinary pictures stay
// far below the bound, hostile ones stop growing with the square of their size.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>

#include "core_helpers.h"

namespace core_test {
namespace {

const ByteString kSegmentA = {'A', 0, 0, 0};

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

TEST(RereadTest, CallsReplayingTheirCallersStopAtTheAllowance) {
    // The segment holds every call order, so each call would read all the
    // others again: the work would grow with the square of the file.
    GdfWriter gdf = Picture();
    gdf.Order(0x70, kSegmentA);
    for (int i = 0; i < 20000; ++i) gdf.Order(0x07, kSegmentA);
    gdf.Order(0xC1, gdf.Points({{0, 0}, {10, 10}}));
    gdf.Order(0x71);
    const auto start = std::chrono::steady_clock::now();
    const zt::Conversion conversion = zt::Convert(gdf.Bytes());
    const auto elapsed = std::chrono::steady_clock::now() - start;
    EXPECT_EQ(conversion.result, 0);
    EXPECT_LT(elapsed, std::chrono::seconds(20));
    // The allowance (four times a floor of 256 KiB) admits a few calls of this
    // 120 kB segment, not twenty thousand.
    const long drawn = Count(conversion.OrderLines(), "DlPolyline");
    EXPECT_GE(drawn, 2);
    EXPECT_LE(drawn, 12);
}

TEST(RereadTest, LookAheadsOverALongTailStopAtTheAllowance) {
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
