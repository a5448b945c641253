// The shortest real of the WebAssembly build, whose standard library has no
// to_chars for reals: traces must read alike in both builds.
#include <gtest/gtest.h>

#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <random>
#include <string>

#include "../../players/src/shortest_real.h"

namespace {

// Without a format, to_chars takes the shorter of fixed and scientific notation, and fixed on a
// tie: 10000 stays "10000", but 100000 becomes "1e+05". It writes no closing NUL, so the string
// ends at result.ptr.
std::string ToChars(double value) {
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    return std::string(buffer, result.ptr);
}

TEST(WebShortestReal, WritesWhatToCharsWrites) {
    const double values[] = {0.0, -0.0, 1, -1, 0.1, 0.5, 1e-3, 1e-4, 1.5e-5, 123456, 1234567, 1e21, 1e22, 1e-7,
                             12345678901234567.0, 0.000123, 29.08, 336, 660.5, 3.14159, 1e300, -2.5e-300, 5e-324,
                             1.7976931348623157e308, 100, 1000, 10000, 100000, 1e15, 1e16, 1e17, 123e18};
    for (const double v : values) EXPECT_EQ(qzgdi::detail::ShortestReal(v), ToChars(v)) << ToChars(v);
    std::mt19937_64 random(13);
    std::uniform_real_distribution<double> page(-40000, 40000);
    for (int i = 0; i < 60000; ++i) {
        // Random bits reach exponents of all sizes, which the page coordinates below do not.
        // Patterns that are infinite or not a number are skipped.
        const double bits = std::bit_cast<double>(random());
        if (std::isfinite(bits)) {
            ASSERT_EQ(qzgdi::detail::ShortestReal(bits), ToChars(bits));
        }
        const double coordinate = page(random);
        ASSERT_EQ(qzgdi::detail::ShortestReal(coordinate), ToChars(coordinate));
        // For example, 12.3456 becomes 1235 / 100, written "12.35": few digits, where the
        // unrounded coordinate usually needs many.
        const double rounded = std::round(coordinate * 100) / 100;  // values as pictures give them
        ASSERT_EQ(qzgdi::detail::ShortestReal(rounded), ToChars(rounded));
    }
}

}  // namespace
