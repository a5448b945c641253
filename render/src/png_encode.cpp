// PNG encoding through zlib, row by row: no second copy of the image (a
// Cairo surface would hold four bytes a pixel on top of the pixels).
#include "png_encode.h"

#include <zlib.h>

#include <array>
#include <cstring>

namespace zrender {
namespace {

void PutBig32(std::vector<uint8_t> &out, uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8) out.push_back(uint8_t(v >> shift));
}

// Opens a chunk of `type`; CloseChunk fills in its length and CRC.
size_t OpenChunk(std::vector<uint8_t> &out, const char *type) {
    const size_t at = out.size();
    PutBig32(out, 0);
    out.insert(out.end(), type, type + 4);
    return at;
}

void CloseChunk(std::vector<uint8_t> &out, size_t at) {
    const auto length = uint32_t(out.size() - at - 8);
    for (int i = 0; i < 4; ++i) out[at + size_t(i)] = uint8_t(length >> (24 - 8 * i));
    const uLong crc = crc32(crc32(0, nullptr, 0), out.data() + at + 4, uInt(length + 4));
    PutBig32(out, uint32_t(crc));
}

}  // namespace

std::vector<uint8_t> EncodePng(int width, int height, const std::vector<qzgdi::style::Color> &pixels) {
    std::vector<uint8_t> out;
    if (width <= 0 || height <= 0 || pixels.size() != size_t(width) * size_t(height)) return out;
    static constexpr uint8_t kSignature[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    out.assign(std::begin(kSignature), std::end(kSignature));
    size_t chunk = OpenChunk(out, "IHDR");
    PutBig32(out, uint32_t(width));
    PutBig32(out, uint32_t(height));
    out.insert(out.end(), {8, 2, 0, 0, 0}); // 8-bit RGB, deflate, no filter method, no interlace
    CloseChunk(out, chunk);

    z_stream z{};
    if (deflateInit(&z, 6) != Z_OK) return {};
    chunk = OpenChunk(out, "IDAT");
    std::vector<uint8_t> row(1 + size_t(width) * 3); // filter type 0, then the pixels
    std::array<uint8_t, 16384> piece{};
    bool ok = true;
    for (int y = 0; y <= height && ok; ++y) {
        const bool last = y == height;
        if (!last) {
            const auto *source = pixels.data() + size_t(y) * size_t(width);
            for (int x = 0; x < width; ++x) {
                row[1 + 3 * size_t(x)] = source[x].red;
                row[2 + 3 * size_t(x)] = source[x].green;
                row[3 + 3 * size_t(x)] = source[x].blue;
            }
            z.next_in = row.data();
            z.avail_in = uInt(row.size());
        }
        int status = Z_OK;
        do {
            z.next_out = piece.data();
            z.avail_out = uInt(piece.size());
            status = deflate(&z, last ? Z_FINISH : Z_NO_FLUSH);
            if (status == Z_STREAM_ERROR) ok = false;
            out.insert(out.end(), piece.data(), piece.data() + (piece.size() - z.avail_out));
        } while (ok && (z.avail_out == 0 || (last && status != Z_STREAM_END)));
    }
    deflateEnd(&z);
    if (!ok) return {};
    CloseChunk(out, chunk);
    CloseChunk(out, OpenChunk(out, "IEND"));
    return out;
}

}  // namespace zrender
