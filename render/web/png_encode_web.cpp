// PNG encoding without a compression library, for builds without Cairo
// (WebAssembly, Windows): the image data compressed by our own deflate.
#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>

#include "../src/png_encode.h"
#include "deflate.h"

namespace zrender {
namespace {

// Entry n is the remainder left by byte n after eight shifts, so PutChunk can take a whole byte at
// a step. Built once, on the first call.
const std::array<uint32_t, 256> &CrcTable() {
    static const std::array<uint32_t, 256> table = [] {
        std::array<uint32_t, 256> t{};
        for (uint32_t n = 0; n < 256; ++n) {
            uint32_t c = n;
            for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            t[n] = c;
        }
        return t;
    }();
    return table;
}

void PutBig32(std::vector<uint8_t> &out, uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8) out.push_back(uint8_t(v >> shift));
}

void PutChunk(std::vector<uint8_t> &out, const char (&type)[5], const std::vector<uint8_t> &data) {
    PutBig32(out, uint32_t(data.size()));
    // The checksum covers type and data but not the length, so it starts here, after the length is
    // written.
    const size_t start = out.size();
    // Four characters: the string's closing NUL stays out.
    out.insert(out.end(), type, type + 4);
    out.insert(out.end(), data.begin(), data.end());
    uint32_t crc = 0xFFFFFFFFu;
    for (size_t i = start; i < out.size(); ++i) crc = CrcTable()[(crc ^ out[i]) & 0xFF] ^ (crc >> 8);
    PutBig32(out, crc ^ 0xFFFFFFFFu);
}

}  // namespace

std::vector<uint8_t> EncodePng(int width, int height, const std::vector<qzgdi::style::Color> &pixels) {
    std::vector<uint8_t> bytes;
    // Bad sizes, or a pixel count that does not match them, give an empty vector instead of a PNG.
    if (width <= 0 || height <= 0 || pixels.size() != size_t(width) * size_t(height)) return bytes;
    std::vector<uint8_t> raw;
    // Each row takes three bytes a pixel and one filter byte in front: 2 x 2 pixels make 2 * (2 *
    // 3 + 1) = 14 bytes. Alpha is dropped.
    raw.reserve(size_t(height) * (size_t(width) * 3 + 1));
    for (int y = 0; y < height; ++y) {
        raw.push_back(0);  // no filter
        for (int x = 0; x < width; ++x) {
            const auto &c = pixels[size_t(y) * size_t(width) + size_t(x)];
            raw.insert(raw.end(), {c.red, c.green, c.blue});
        }
    }
    bytes = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    std::vector<uint8_t> header;
    PutBig32(header, uint32_t(width));
    PutBig32(header, uint32_t(height));
    header.insert(header.end(), {8, 2, 0, 0, 0});  // 8-bit RGB, no interlace
    PutChunk(bytes, "IHDR", header);
    // The whole image goes into one chunk.
    PutChunk(bytes, "IDAT", ZlibCompress(raw.data(), raw.size()));
    PutChunk(bytes, "IEND", {});
    return bytes;
}

}  // namespace zrender
