// Conversions under the drawing library's memory limit: past it, what needs
// the memory is not begun (status 27) and the conversion finishes with the
// picture so far.
#include <algorithm>
#include <string>

#include <gtest/gtest.h>

#include "qzgdi/dl.h"
#include "support/conversion.h"
#include "support/gdf_writer.h"
#include "zplatform/memory.h"

namespace {

using zt::ByteString;
using zt::GdfWriter;
using zt::Join;

struct MemoryLimitTest : ::testing::Test {
    void TearDown() override { DlSetMemoryLimit(0); }
};

bool Reports(const zt::Conversion &conversion, int32_t status) {
    const std::string line = "Status 3 " + std::to_string(status) + " ";
    const auto lines = conversion.TraceLines();
    return std::any_of(lines.begin(), lines.end(), [&](const std::string &l) { return l.rfind(line, 0) == 0; });
}

TEST_F(MemoryLimitTest, TheLargestImageIsNotBegunAndTheRestIsDrawn) {
    GdfWriter gdf;
    gdf.Header(0, 0, 1000, 800);
    gdf.Order(0xD1, Join({gdf.Point(0, 800), {0, 0}, GdfWriter::Int16(32767), GdfWriter::Int16(32767)}));
    gdf.Order(0x92, ByteString(255, 0xAA));
    gdf.Order(0x93);
    gdf.Order(0xC1, gdf.Points({{0, 0}, {10, 10}}));
    DlSetMemoryLimit(ZpMemoryInUse() + 32 * 1024 * 1024);
    const zt::Conversion conversion = zt::Convert(gdf.Bytes());
    EXPECT_TRUE(Reports(conversion, 27));
    const auto lines = conversion.OrderLines();
    EXPECT_EQ(std::count_if(lines.begin(), lines.end(), [](const std::string &l) { return l.rfind("DlBeginImage", 0) == 0; }), 0);
    EXPECT_NE(std::find(lines.begin(), lines.end(), "DlPolyline 2 0 0 10 10"), lines.end());
}

// A picture whose recording outgrows the limit: the conversion stops where
// the recording could not grow, with what was recorded before.
TEST_F(MemoryLimitTest, ARecordingPastTheLimitEndsWithThePictureSoFar) {
    GdfWriter gdf;
    gdf.Header(0, 0, 1000, 800);
    ByteString points;
    for (int i = 0; i < 60; ++i) points = Join({points, gdf.Point(i, i % 7)});
    for (int i = 0; i < 20000; ++i) gdf.Order(0xC1, points);  // about 5 MB recorded (whole points take 4 bytes)
    DlSetMemoryLimit(ZpMemoryInUse() + 1024 * 1024);
    const zt::Conversion conversion = zt::Convert(gdf.Bytes());
    EXPECT_TRUE(Reports(conversion, 27));
    const auto lines = conversion.TraceLines();
    const auto polylines = std::count_if(lines.begin(), lines.end(), [](const std::string &l) { return l.rfind("DlPolyline 60 ", 0) == 0; });
    EXPECT_GT(polylines, 1000);
    EXPECT_LT(polylines, 20000);
    // The report and the calls that close the picture are recorded after it.
    EXPECT_NE(std::find(lines.begin(), lines.end(), "DlCloseOutput"), lines.end());
    EXPECT_EQ(lines.back().rfind("Result ", 0), 0u);
}

}  // namespace
