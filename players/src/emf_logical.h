// Device points as the metafile's logical units, and points as the records
// hold them. A metafile of dot shadings holds many millions of points, so
// these run two coordinates at a time where the processor can (SSE2); the
// plain forms give the very same values and are what other processors use.
#pragma once

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <span>

#include "emf_writer.h"
#include "zplayers/style.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace qzgdi::emf {

inline constexpr double kLogicalLimit = 1 << 28;  // far beyond any page, well inside 32 bits

// Rounds half away from zero (as std::lround) for |v| within the logical
// limit, without the library call (the subtraction is exact there).
inline int32_t RoundHalfAway(double v) {
    const auto whole = int32_t(v);
    const double rest = v - double(whole);
    return whole + int32_t(rest >= 0.5) - int32_t(rest <= -0.5);  // no branch: the signs are mixed
}

// The page point of `p`, rounded, within the logical limit; 0 for a
// coordinate not finite.
inline PointL ToLogicalPlain(const style::PageMapping &mapping, DlPoint p) {
    const DlPoint page = mapping.ToPage(p);
    const auto clamp = [](double v) {
        if (!std::isfinite(v)) return 0;
        return RoundHalfAway(std::clamp(v, -kLogicalLimit, kLogicalLimit));
    };
    return {clamp(page.x), clamp(page.y)};
}

inline PointL ToLogical(const style::PageMapping &mapping, DlPoint p) {
#if defined(__SSE2__)
    // originY - y * scale is originY + y * -scale exactly.
    const __m128d page = _mm_add_pd(_mm_set_pd(mapping.originY, mapping.originX),
                                    _mm_mul_pd(_mm_set_pd(p.y, p.x), _mm_set_pd(-mapping.scale, mapping.scale)));
    const __m128d finite = _mm_cmpeq_pd(_mm_sub_pd(page, page), _mm_setzero_pd());  // not NaN or infinite
    const __m128d v = _mm_min_pd(_mm_max_pd(page, _mm_set1_pd(-kLogicalLimit)), _mm_set1_pd(kLogicalLimit));
    const __m128i whole = _mm_cvttpd_epi32(v);
    const __m128d rest = _mm_sub_pd(v, _mm_cvtepi32_pd(whole));
    // The comparisons give 64-bit masks of ones: their low halves are -1 for true.
    const auto low32 = [](__m128d mask) { return _mm_shuffle_epi32(_mm_castpd_si128(mask), _MM_SHUFFLE(2, 2, 2, 0)); };
    const __m128i up = low32(_mm_cmpge_pd(rest, _mm_set1_pd(0.5)));
    const __m128i down = low32(_mm_cmple_pd(rest, _mm_set1_pd(-0.5)));
    const __m128i rounded = _mm_add_epi32(_mm_sub_epi32(whole, up), down);
    PointL out;
    _mm_storel_epi64(reinterpret_cast<__m128i *>(&out), _mm_and_si128(rounded, low32(finite)));
    return out;
#else
    return ToLogicalPlain(mapping, p);
#endif
}

// The smallest rectangle holding the points (empty: all zero).
inline RectL Bounds(std::span<const PointL> points) {
    if (points.empty()) return {};
    RectL r{points[0].x, points[0].y, points[0].x, points[0].y};
    for (const auto &p : points) {
        r.left = std::min(r.left, p.x);
        r.top = std::min(r.top, p.y);
        r.right = std::max(r.right, p.x);
        r.bottom = std::max(r.bottom, p.y);
    }
    return r;
}

// The points as a record holds them, little-endian: 16-bit pairs (`small`,
// every coordinate fits) or 32-bit ones. Answers where the next field goes.
inline uint8_t *PutPoints(uint8_t *at, std::span<const PointL> points, bool small) {
    static_assert(sizeof(PointL) == 8);
    if constexpr (std::endian::native == std::endian::little) {
        if (!small) {
            if (!points.empty()) std::memcpy(at, points.data(), points.size() * sizeof(PointL));
            return at + points.size() * sizeof(PointL);
        }
#if defined(__SSE2__)
        // Four points at once: packing with saturation keeps what fits.
        size_t i = 0;
        for (; i + 4 <= points.size(); i += 4, at += 16) {
            const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i *>(points.data() + i));
            const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i *>(points.data() + i + 2));
            _mm_storeu_si128(reinterpret_cast<__m128i *>(at), _mm_packs_epi32(a, b));
        }
        points = points.subspan(i);
#endif
    }
    Cursor f(at);
    for (const auto &p : points) {
        if (small) f.I16(int16_t(p.x)).I16(int16_t(p.y));
        else f.I32(p.x).I32(p.y);
    }
    return f.At();
}

// 32-bit fields, little-endian.
inline uint8_t *PutU32s(uint8_t *at, std::span<const uint32_t> values) {
    if constexpr (std::endian::native == std::endian::little) {
        if (!values.empty()) std::memcpy(at, values.data(), values.size() * sizeof(uint32_t));
        return at + values.size() * sizeof(uint32_t);
    }
    Cursor f(at);
    for (const uint32_t v : values) f.U32(v);
    return f.At();
}

}  // namespace qzgdi::emf
