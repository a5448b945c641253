/*
 * Turns a double into short decimal text and appends it to the caller's string. Most magnitudes go
 * through integer arithmetic on the scaled value; near-ties and scaled values from 1e9 up go
 * through snprintf instead. Both paths drop trailing zeros and never yield "-0".
 */
#include "decimal_text.h"

#include <cmath>
#include <cstdint>
#include <cstdio>

namespace zrender {

void AppendDecimal(std::string &out, double v, int decimals, bool quick) {
    static constexpr double kPowers[] = {1, 10, 100, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8, 1e9};
    static constexpr int64_t kWhole[] = {1, 10, 100, 1000, 10000, 100000, 1000000, 10000000, 100000000, 1000000000};
    decimals = decimals < 0 ? 0 : decimals > 9 ? 9 : decimals;
    if (!std::isfinite(v)) {
        out += '0';
        return;
    }
    // The number in units of its last decimal as a whole number, where that
    // is exact (not near a half, where printf's correctly rounded decimal decides).
    const double units = v * kPowers[decimals];
    if (std::fabs(units) < 1e9) {
        const double below = std::floor(units);
        // The multiplication itself rounds, so a near-tie such as 1.0005 at 3 decimals (about
        // 1000.5 units) can't be settled from `units`.
        if (quick || std::fabs(units - below - 0.5) > 1e-6) {
            // floor goes downwards for negatives too: -0.4 units gives below = -1, remainder 0.6,
            // hence 0.
            auto whole = int64_t(units - below >= 0.5 ? below + 1 : below);
            if (whole == 0) {
                out += '0';
                return;
            }
            char buf[40];
            char *end = buf + sizeof buf, *at = end;
            const bool negative = whole < 0;
            uint64_t n = negative ? uint64_t(-whole) : uint64_t(whole);
            auto fraction = int64_t(n % uint64_t(kWhole[decimals]));
            n /= uint64_t(kWhole[decimals]);
            if (fraction != 0) {
                int digits = decimals;
                while (fraction % 10 == 0) fraction /= 10, --digits;
                // Counting digits keeps the fraction's leading zeros: 1050 units at 3 decimals
                // leave fraction 5, digits 2, so "1.05".
                for (int i = 0; i < digits; ++i, fraction /= 10) *--at = char('0' + fraction % 10);
                *--at = '.';
            }
            do {
                *--at = char('0' + n % 10);
                n /= 10;
            } while (n != 0);
            if (negative) *--at = '-';
            out.append(at, end);
            return;
        }
    }
    // Room for the largest double: 309 digits, sign, point and 9 decimals.
    char buf[400];
    std::snprintf(buf, sizeof buf, "%.*f", decimals, v);
    std::string s = buf;
    // Without a point, zeros are significant: "100" must stay.
    if (s.find('.') != std::string::npos) {
        while (s.back() == '0') s.pop_back();
        if (s.back() == '.') s.pop_back();
    }
    out += s == "-0" ? "0" : s;
}

}  // namespace zrender
