// The row rule of every image the filter sends and the players draw: a row
// is padded to whole 32-bit words.
#pragma once

#include <cstdint>

namespace zcommon {

// Bytes in one row of `width` pixels of `bitsPerPixel` bits each; 0 for no pixels.
constexpr int32_t ImageRowBytes(int32_t width, int32_t bitsPerPixel) {
    if (width <= 0) return 0;
    const int64_t bits = int64_t(width) * bitsPerPixel;
    return int32_t((bits + 31) / 32 * 4);
}

}  // namespace zcommon
