// The scan of a GDF order stream against the filter itself: the orders it
// frames are those the filter's order loop reads, and the pictures of a file
// lie where their headers begin.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <memory>
#include <random>
#include <sstream>

#include "corpus/pictures.h"
#include "gdf/gdf.h"
#include "host/pictures.h"
#include "qzgdi/dl.h"
#include "setup/SetupBlock.h"
#include "support/gdf_writer.h"
#include "zhost/gdf_scan.h"

namespace host_test {
namespace {

using zt::ByteString;

struct Order {
    uint64_t offset;
    uint8_t code;
    size_t length;
    bool operator==(const Order &) const = default;
};

void PrintTo(const Order &o, std::ostream *os) {
    *os << "{" << o.offset << ", " << int(o.code) << ", " << o.length << "}";
}

struct Framing {
    uint64_t ordersBegin = 0;
    std::vector<Order> orders;
};

// The filter's own reading: header, symbol-set section, prologue, then its
// order loop's framing, order by order (without drawing them).
Framing FilterFraming(const ByteString &bytes) {
    const std::string path = ::testing::TempDir() + "scan-" + std::to_string(getpid()) + ".gdf";
    std::FILE *file = std::fopen(path.c_str(), "wb");
    std::fwrite(bytes.data(), 1, bytes.size(), file);
    std::fclose(file);
    auto setup = std::make_unique<zared::SetupBlock>();
    setup->device = DlCreateDevice(0);
    auto context = std::make_unique<zared::GdfContext>();
    context->setup = setup.get();
    context->input = DlOpenFile(path.c_str(), nullptr, DL_OPEN_READ);
    Framing framing;
    if (zared::ReadPictureHeader(context.get()) == 1 && zared::CollectSymbolSets(context.get()) == 0 &&
        zared::ReadPrologue(context.get()) == 0) {
        framing.ordersBegin = uint64_t(DlSeekFile(context->input, 0, 1));
        for (;;) {
            const uint64_t offset = uint64_t(DlSeekFile(context->input, 0, 1));
            uint8_t code = 0;
            int length = 0;
            if (!zared::ReadOrderHeader(context.get(), &code, &length) || !zared::ReadOrderData(context.get(), length))
                break;
            framing.orders.push_back({offset, code, size_t(length)});
            if (zared::SkipFillByte(context.get()) != 0) break;
        }
    }
    DlCloseFile(context->input);
    DlDestroyDevice(setup->device);
    std::remove(path.c_str());
    return framing;
}

Framing ScanFraming(const ByteString &bytes, zhost::OrderScan *scan = nullptr) {
    Framing framing;
    const zhost::OrderScan result = zhost::ScanOrders(bytes, [&](const zhost::FramedOrder &order) {
        if (!order.inPrologue) framing.orders.push_back({order.offset, order.code, order.length});
    });
    framing.ordersBegin = result.ordersBegin;
    if (scan != nullptr) *scan = result;
    return framing;
}

// Pictures with the prologue's corners: filler after entries, an entry of
// an unsupported type ending the prologue, a zero after a marker, two zeros
// after an order, entries of 0 and 1 bytes.
std::vector<std::pair<std::string, ByteString>> Pictures() {
    std::vector<std::pair<std::string, ByteString>> pictures;
    for (const corpus::Picture &picture : corpus::Pictures()) pictures.push_back({picture.name, picture.bytes});
    std::mt19937 random(7);
    for (const Kind &kind : Kinds()) pictures.push_back({kind.name, kind.make(random, 40)});
    zt::GdfWriter corners;
    corners.Header(0, 0, 100, 100);
    corners.BeginSymbolSets().SymbolSet(1, "ADMUUARP").Raw({0x00}).EndSection();
    corners.BeginAttributes().Raw({0x00}).AttributeEntry(0x0C, {0x01}).Raw({0x00}).Entry(0x02, {0x05});
    corners.Entry(0x02, {}).AttributeEntry(0x99, {0x01, 0x02}).Order(0x0A, {3}).Raw({0x00, 0x00});
    corners.Order(0xC1, corners.Points({{1, 2}, {3, 4}})).Order(0x00).Raw({0x00});
    pictures.push_back({"prologue corners", corners.Bytes()});
    // A zero after the marker that opens the section is an entry's code.
    zt::GdfWriter zeroAfterMarker;
    zeroAfterMarker.Header(0, 0, 100, 100).BeginAttributes().Raw({0x00}).EndSection();
    for (int i = 0; i < 30; ++i) zeroAfterMarker.Order(0xC1, zeroAfterMarker.Points({{i, 2}, {3, i}}));
    pictures.push_back({"a zero after a marker", zeroAfterMarker.Bytes()});
    return pictures;
}

TEST(GdfScan, FramesTheOrdersTheFiltersOrderLoopReads) {
    for (const auto &[name, bytes] : Pictures()) {
        const Framing filter = FilterFraming(bytes);
        ASSERT_FALSE(filter.orders.empty()) << name;
        const Framing scan = ScanFraming(bytes);
        EXPECT_EQ(scan.ordersBegin, filter.ordersBegin) << name;
        EXPECT_EQ(scan.orders, filter.orders) << name;
        // Cut anywhere, the frames before the cut stay those of the filter.
        for (const size_t cut : {bytes.size() / 3, bytes.size() / 2, bytes.size() - 1}) {
            const ByteString part(bytes.begin(), bytes.begin() + std::ptrdiff_t(cut));
            EXPECT_EQ(ScanFraming(part).orders, FilterFraming(part).orders) << name << " cut at " << cut;
        }
    }
}

TEST(GdfScan, AStreamReadThroughItsWindowFramesAsTheBytesDo) {
    // Larger than the scanner's window, with a second picture beyond it.
    std::mt19937 random(3);
    ByteString bytes = Kinds()[0].make(random, 12000);
    ASSERT_GT(bytes.size(), size_t(70000));
    const ByteString second = corpus::Pictures()[0].bytes;
    bytes.insert(bytes.end(), second.begin(), second.end());
    zhost::OrderScan fromBytes;
    const Framing expected = ScanFraming(bytes, &fromBytes);
    std::istringstream in(std::string(bytes.begin(), bytes.end()));
    Framing fromStream;
    const zhost::OrderScan scan = zhost::ScanOrders(in, [&](const zhost::FramedOrder &order) {
        if (!order.inPrologue) fromStream.orders.push_back({order.offset, order.code, order.length});
    });
    EXPECT_EQ(fromStream.orders, expected.orders);
    EXPECT_EQ(scan.orders, fromBytes.orders);
    EXPECT_TRUE(scan.framedToEnd);
    ASSERT_EQ(scan.pictures.size(), 2u);
    EXPECT_EQ(scan.pictures[1].begin, bytes.size() - second.size());
    EXPECT_EQ(scan.pictures[1].end, bytes.size());
}

TEST(GdfScan, EachPictureOfAFileIsFoundWithWhatItHolds) {
    const std::vector<corpus::Picture> corpus = corpus::Pictures();
    ByteString file;
    std::vector<uint64_t> starts;
    for (const size_t i : {size_t(0), size_t(5), size_t(2)}) {
        starts.push_back(file.size());
        file.insert(file.end(), corpus[i].bytes.begin(), corpus[i].bytes.end());
    }
    const zhost::OrderScan scan = zhost::ScanOrders(file);
    ASSERT_EQ(scan.pictures.size(), 3u);
    EXPECT_EQ(scan.orders.at("picture header"), 3u);
    for (size_t p = 0; p < 3; ++p) {
        const zhost::PictureSpan &picture = scan.pictures[p];
        EXPECT_EQ(picture.begin, starts[p]);
        EXPECT_EQ(picture.end, p + 1 < 3 ? starts[p + 1] : file.size());
        // What each holds is what it holds alone.
        const ByteString alone(file.begin() + std::ptrdiff_t(picture.begin),
                               file.begin() + std::ptrdiff_t(picture.end));
        const zhost::OrderScan single = zhost::ScanOrders(alone);
        ASSERT_EQ(single.pictures.size(), 1u);
        EXPECT_EQ(picture.orders, single.pictures[0].orders) << p;
        EXPECT_EQ(picture.symbolSets, single.pictures[0].symbolSets) << p;
        EXPECT_EQ(picture.segments, single.pictures[0].segments) << p;
    }
    // A header order too short for a window begins no picture.
    zt::GdfWriter gdf;
    gdf.Header(0, 0, 10, 10).Order(0x01, {0x00, 0x02, 0x00});
    EXPECT_EQ(zhost::ScanOrders(gdf.Bytes()).pictures.size(), 1u);
}

}  // namespace
}  // namespace host_test
