// Points as the recording keeps most of them: two 16-bit integers. Most
// pictures draw on whole device units, and a large picture has millions of
// points, so the test runs on both coordinates at once where the processor
// can (SSE2); the plain form gives the very same answer and is what other
// processors use.
#pragma once

#include <cmath>
#include <cstdint>
#include <cstring>

#include "qzgdi/dl.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace qzgdi::detail {

// Writes `p` as two 16-bit integers at `out` when both coordinates are whole
// numbers in their range and no zero is negative; false otherwise.
inline bool WholeInt16PointPlain(const DlPoint &p, uint8_t *out) {
    auto whole = [](double v, int16_t &to) {
        if (!(v >= -32768.0 && v <= 32767.0)) return false;
        to = int16_t(v);
        return double(to) == v && (to != 0 || !std::signbit(v));
    };
    int16_t xy[2];
    if (!whole(p.x, xy[0]) || !whole(p.y, xy[1])) return false;
    std::memcpy(out, xy, sizeof xy);
    return true;
}

// A value that comes back bit for bit from its 32-bit integer is whole (a
// negative zero, a fraction, an infinity or not-a-number does not), and one
// that comes back from its 16-bit saturation is in range.
inline bool WholeInt16Point(const DlPoint &p, uint8_t *out) {
#if defined(__SSE2__)
    const __m128d xy = _mm_loadu_pd(&p.x);
    const __m128i whole = _mm_cvttpd_epi32(xy);
    const __m128i back = _mm_castpd_si128(_mm_cvtepi32_pd(whole));
    if (_mm_movemask_epi8(_mm_cmpeq_epi32(back, _mm_castpd_si128(xy))) != 0xFFFF) return false;
    const __m128i narrow = _mm_packs_epi32(whole, whole);
    const __m128i widened = _mm_srai_epi32(_mm_unpacklo_epi16(narrow, narrow), 16);
    if ((_mm_movemask_epi8(_mm_cmpeq_epi32(widened, whole)) & 0xFF) != 0xFF) return false;
    const int32_t pair = _mm_cvtsi128_si32(narrow);  // x, then y: two int16_t as memory holds them
    std::memcpy(out, &pair, sizeof pair);
    return true;
#else
    return WholeInt16PointPlain(p, out);
#endif
}

}  // namespace qzgdi::detail
