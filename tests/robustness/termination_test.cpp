// Hostile pictures built to make a conversion run long: segment calls that
// lead back to themselves, image look-aheads over long tails, very many tiny
// orders, images of the largest size. Each must end, in time that grows with
// the file, not faster; the number of status calls (one progress call per
// order read) shows that no order is read more than a few times.
#include <gtest/gtest.h>

#include "gdf/order_codes.h"
#include "robustness/robustness.h"

namespace robust {
namespace {

using zt::GdfWriter;
using zt::Join;

GdfWriter Picture() {
    GdfWriter gdf;
    gdf.Header(0, 0, 1000, 800);
    return gdf;
}

ByteString Id(int n) { return {'S', uint8_t('A' + n % 26), uint8_t('A' + n / 26 % 26), uint8_t('0' + n / 676 % 10)}; }

// Orders in a picture written by `gdf` after its header.
int64_t OrdersAfterHeader(const ByteString &bytes, const ByteString &header) {
    int64_t orders = 0;
    size_t i = header.size();
    while (i < bytes.size()) {
        const uint8_t code = bytes[i++];
        const zared::order::Frame frame = zared::order::FrameOf(code);
        if (frame == zared::order::Frame::OneDataByte) {
            i += 1;
        } else if (frame == zared::order::Frame::LengthByte && i < bytes.size()) {
            i += 1 + bytes[i];
        }
        ++orders;
        if (i < bytes.size() && bytes[i] == 0x00) ++i;
    }
    return orders;
}

// Converts quietly and checks the conversion ended, in time, having read
// each order at most `readsPerOrder` times (plus the calls of set-up).
void ExpectBounded(const GdfWriter &gdf, int readsPerOrder, const std::string &what) {
    GdfWriter header;
    header.Header(0, 0, 1000, 800);
    const int64_t orders = OrdersAfterHeader(gdf.Bytes(), header.Bytes());
    const QuietOutcome outcome = ConvertQuietly(gdf.Bytes());
    EXPECT_TRUE(IsOrdinaryStatus(outcome.result)) << what << ": status " << outcome.result;
    EXPECT_LT(outcome.elapsed, kConversionBudget) << what;
    EXPECT_LE(outcome.statusCalls, readsPerOrder * orders + 16) << what << ": " << orders << " orders";
}

TEST(TerminationTest, SegmentCallingItselfIsReadOnce) {
    GdfWriter gdf = Picture();
    gdf.Order(0x70, Id(0));
    gdf.Order(0xC1, gdf.Points({{0, 0}, {10, 10}}));
    gdf.Order(0x07, Id(0));  // a call inside the segment it calls
    gdf.Order(0x71);
    gdf.Order(0x71);         // an end segment after the return
    gdf.Order(0x07, Id(0));
    gdf.Order(0x71);
    ExpectBounded(gdf, 3, "self call");
}

TEST(TerminationTest, ChainsOfSegmentCalls) {
    // Each segment calls the one before it, and the main stream calls every
    // segment: with a call that nested, the work would grow as a square.
    GdfWriter gdf = Picture();
    for (int n = 0; n < 400; ++n) {
        gdf.Order(0x70, Id(n));
        gdf.Order(0xC1, gdf.Points({{0, 0}, {double(n), 10}}));
        if (n > 0) gdf.Order(0x07, Id(n - 1));
        gdf.Order(0x71);
    }
    for (int n = 399; n >= 0; --n) gdf.Order(0x07, Id(n));
    ExpectBounded(gdf, 3, "chained calls");
}

TEST(TerminationTest, CallsBackwardsAndForwardsInManySegments) {
    // Thousands of segments (the table grows many times), calls to missing
    // identifiers, short identifiers, end segments without any call.
    GdfWriter gdf = Picture();
    for (int n = 0; n < 3000; ++n) {
        gdf.Order(0x70, Id(n));
        gdf.Order(0x07, Id(n + 1));
        gdf.Order(0x07, {uint8_t(n)});
        gdf.Order(0x71);
        gdf.Order(0x71);
        gdf.Order(0x07, Id(n / 2));
    }
    ExpectBounded(gdf, 3, "many segments");
}

TEST(TerminationTest, SegmentsWithPushesAndPops) {
    GdfWriter gdf = Picture();
    gdf.Order(0x70, Id(1));
    for (int i = 0; i < 50; ++i) gdf.Order(0x64, Join({{0x00, 0x00}, {0xCC, 0x0C}, gdf.Values({1, 0, 0, 1, 5, 5})}));
    gdf.Order(0x71);
    for (int i = 0; i < 200; ++i) {
        gdf.Order(0x07, Id(1));
        for (int p = 0; p < 60; ++p) gdf.Order(0x3F, {0});
    }
    ExpectBounded(gdf, 3, "pushes in segments, more pops than pushes");
}

TEST(TerminationTest, ImageLookAheadsOverALongTail) {
    // Under the OR mix every first raster looks ahead for a matching begin
    // image at given position; here there is none, so without a bound each
    // look-ahead would read on to the end of the data and the work would
    // grow with the square of the file.
    GdfWriter gdf = Picture();
    gdf.Order(0x0C, {1});
    for (int i = 0; i < 3000; ++i) {
        gdf.Order(0x91, Join({{0, 0}, GdfWriter::Int16(8), GdfWriter::Int16(1)}));
        gdf.Order(0x92, {0xFF});
        gdf.Order(0x93);
    }
    for (int i = 0; i < 60000; ++i) gdf.Order(0x0E, {1});
    const QuietOutcome outcome = ConvertQuietly(gdf.Bytes());
    EXPECT_TRUE(IsOrdinaryStatus(outcome.result)) << outcome.result;
    EXPECT_LT(outcome.elapsed, kConversionBudget);
}

TEST(TerminationTest, MillionTinyOrders) {
    GdfWriter gdf = Picture();
    ByteString tiny;
    for (int i = 0; i < 1000000; ++i) tiny.insert(tiny.end(), {0x0E, uint8_t(i)});
    gdf.Raw(tiny);
    ExpectBounded(gdf, 1, "a million orders");
}

// The largest raster the orders can declare, with hardly any rows: the cost
// is that of the buffer and of the picture's bands, once, not a cost per
// declared pixel when the picture is played.
TEST(TerminationTest, LargestImageWithFewRows) {
    GdfWriter gdf = Picture();
    gdf.Order(0xD1, Join({gdf.Point(0, 800), {0, 0}, GdfWriter::Int16(32767), GdfWriter::Int16(32767)}));
    gdf.Order(0x92, ByteString(255, 0xAA));
    gdf.Order(0x93);
    gdf.Order(0xC1, gdf.Points({{0, 0}, {10, 10}}));
    ExpectBounded(gdf, 1, "largest image");
}

// Prologues that never end their sections, open sections inside sections,
// declare more symbol sets than there are identifiers, or hold entries of
// every length.
TEST(TerminationTest, HostilePrologues) {
    const auto header = [] {
        GdfWriter gdf;
        gdf.Header(0, 0, 1000, 800);
        return gdf;
    };
    std::vector<std::pair<std::string, GdfWriter>> cases;
    {
        GdfWriter gdf = header();
        for (int i = 0; i < 500; ++i) gdf.BeginAttributes().BeginSymbolSets();
        cases.emplace_back("sections opened again and again", gdf);
    }
    {
        GdfWriter gdf = header();
        gdf.BeginSymbolSets();
        for (int i = 0; i < 600; ++i) gdf.SymbolSet(uint8_t(i), "ADMUUARP");
        gdf.EndSection();
        gdf.Order(0x38, {200});
        gdf.Order(0xC3, Join({gdf.Point(10, 10), {0xC1, 0xC2}}));
        cases.emplace_back("600 symbol sets", gdf);
    }
    {
        GdfWriter gdf = header();
        gdf.BeginAttributes();
        for (int n = 0; n <= 255; ++n) gdf.Raw({0x02, uint8_t(n)}).Raw(ByteString(size_t(n), 0x20));
        cases.emplace_back("attribute entries of every length", gdf);
    }
    {
        GdfWriter gdf = header();
        gdf.BeginAttributes();
        for (int i = 0; i < 2000; ++i) gdf.PictureUnits(i % 3, 1e-3 * i);
        gdf.EndSection();
        gdf.Order(0xC1, gdf.Points({{0, 0}, {1000, 800}}));
        cases.emplace_back("picture units, zero and tiny", gdf);
    }
    {
        GdfWriter gdf = header();
        gdf.BeginSymbolSets();
        gdf.Raw({0x02, 0xFF});
        cases.emplace_back("symbol-set entry cut short", gdf);
    }
    for (const auto &[what, gdf] : cases) {
        const QuietOutcome outcome = ConvertQuietly(gdf.Bytes());
        EXPECT_TRUE(IsOrdinaryStatus(outcome.result)) << what << ": status " << outcome.result;
        EXPECT_LT(outcome.elapsed, kConversionBudget) << what;
        const Outcome recorded = ConvertHostile(gdf.Bytes());
        EXPECT_TRUE(!recorded.pictureBegun || recorded.pictureEnded) << what;
    }
}

}  // namespace
}  // namespace robust
