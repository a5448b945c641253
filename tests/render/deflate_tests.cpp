// The deflate of the builds without zlib (WebAssembly, Windows): what it
// writes inflates to the input with zlib, and is within a few percent of
// zlib's own at its default level for the rows of images pictures hold.
#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "../../render/web/deflate.h"

namespace {

std::vector<uint8_t> Inflated(const std::vector<uint8_t> &stream, size_t expected) {
    std::vector<uint8_t> out(expected + 1);
    uLongf length = uLongf(out.size());
    if (uncompress(out.data(), &length, stream.data(), uLong(stream.size())) != Z_OK) return {};
    out.resize(length);
    return out;
}

size_t ZlibSize(const std::vector<uint8_t> &raw) {
    std::vector<uint8_t> out(compressBound(uLong(raw.size())));
    uLongf length = uLongf(out.size());
    EXPECT_EQ(compress2(out.data(), &length, raw.data(), uLong(raw.size()), 6), Z_OK);
    return length;
}

// PNG rows (filter byte 0, RGB) of a `width` x `height` image.
template <class Pixel>
std::vector<uint8_t> Rows(int width, int height, Pixel pixel) {
    std::vector<uint8_t> raw;
    for (int y = 0; y < height; ++y) {
        raw.push_back(0);
        for (int x = 0; x < width; ++x) {
            const uint32_t c = pixel(x, y);
            raw.insert(raw.end(), {uint8_t(c >> 16), uint8_t(c >> 8), uint8_t(c)});
        }
    }
    return raw;
}

struct Input {
    const char *name;
    std::vector<uint8_t> raw;
};

std::vector<Input> Inputs() {
    std::mt19937 random(7);
    std::vector<Input> inputs;
    inputs.push_back({"one colour, 2000 x 1500", Rows(2000, 1500, [](int, int) { return 0x2040A0u; })});
    inputs.push_back({"bars of a chart", Rows(800, 600, [](int x, int y) {
                          return (x / 37 + y / 91) % 3 == 0 ? 0xFF0000u : (x / 37) % 5 == 1 ? 0x00A000u : 0xFFFFFFu;
                      })});
    inputs.push_back({"a gradient", Rows(640, 480, [](int x, int y) { return uint32_t(x & 255) << 16 | uint32_t(y & 255); })});
    inputs.push_back({"dithered 16 colours", Rows(512, 512, [&](int x, int y) {
                          static const uint32_t palette[] = {0x000000, 0xFF0000, 0x00FF00, 0x0000FF,
                                                             0xFFFF00, 0x00FFFF, 0xFF00FF, 0xFFFFFF};
                          return palette[(x * 7 + y * 3 + (random() % 3 == 0 ? 1 : 0)) % 8];
                      })});
    inputs.push_back({"a one-bit photograph", Rows(300, 300, [&](int x, int y) {
                          const double d = (x - 150) * (x - 150) + (y - 150) * (y - 150);
                          return d + double(random() % 4000) < 15000 ? 0u : 0xFFFFFFu;
                      })});
    return inputs;
}

TEST(Deflate, InflatesToTheInputWithinAFewPercentOfZlib) {
    for (const Input &input : Inputs()) {
        SCOPED_TRACE(input.name);
        const std::vector<uint8_t> ours = zrender::ZlibCompress(input.raw.data(), input.raw.size());
        ASSERT_EQ(Inflated(ours, input.raw.size()), input.raw);
        const size_t theirs = ZlibSize(input.raw);
        EXPECT_LE(double(ours.size()), double(theirs) * 1.05 + 64) << ours.size() << " bytes, zlib " << theirs;
    }
}

// Inputs of no length, of a few bytes, of noise (stored blocks) and of the
// matches at the edges of the window and of the longest match.
TEST(Deflate, InflatesEdgeCasesToTheInput) {
    std::mt19937 random(11);
    std::vector<uint8_t> noise(200000);
    for (uint8_t &b : noise) b = uint8_t(random());
    std::vector<uint8_t> farRepeat(70000);
    for (size_t i = 0; i < farRepeat.size(); ++i) farRepeat[i] = uint8_t(random());
    std::copy_n(farRepeat.begin(), 1000, farRepeat.begin() + 32768);  // a match 32768 back
    std::vector<uint8_t> runs;
    for (int length : {1, 2, 3, 4, 257, 258, 259, 516, 100000}) runs.insert(runs.end(), size_t(length), uint8_t(length));
    const std::vector<std::pair<std::string, std::vector<uint8_t>>> cases{
        {"empty", {}}, {"one byte", {42}}, {"three bytes", {1, 2, 3}}, {"noise", noise},
        {"a match at the window's far end", farRepeat}, {"runs", runs}};
    for (const auto &[name, raw] : cases) {
        SCOPED_TRACE(name);
        const std::vector<uint8_t> ours = zrender::ZlibCompress(raw.data(), raw.size());
        EXPECT_EQ(Inflated(ours, raw.size()), raw);
        EXPECT_LE(ours.size(), raw.size() + raw.size() / 1000 + 16);
    }
}

}  // namespace
