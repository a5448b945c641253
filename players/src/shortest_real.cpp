#include "shortest_real.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace qzgdi::detail {

std::string ShortestReal(double value) {
    if (std::isnan(value)) return std::signbit(value) ? "-nan" : "nan";
    if (std::isinf(value)) return value < 0 ? "-inf" : "inf";
    if (value == 0) return std::signbit(value) ? "-0" : "0";
    // The fewest significant digits that read back as the value.
    char buffer[40];
    for (int precision = 0; precision < 17; ++precision) {
        std::snprintf(buffer, sizeof buffer, "%.*e", precision, value);
        if (std::strtod(buffer, nullptr) == value) break;
    }
    const std::string text = buffer;
    const size_t e = text.find('e');
    const bool negative = text[0] == '-';
    std::string digits;
    for (size_t i = negative ? 1 : 0; i < e; ++i)
        if (text[i] != '.') digits += text[i];
    const int exponent = std::atoi(text.c_str() + e + 1);
    const int count = int(digits.size());
    // Fixed notation unless scientific is shorter (the rule of to_chars):
    // the exponent of the last digit decides.
    const int lastDigitExponent = exponent - (count - 1);
    const int lower = count == 1 ? -3 : -(count + 3), upper = count == 1 ? 4 : 5;
    std::string out = negative ? "-" : "";
    if (lastDigitExponent < lower || lastDigitExponent > upper) {
        out += digits[0];
        if (count > 1) out.append(".").append(digits, 1);
        char power[16];
        std::snprintf(power, sizeof power, "e%c%02d", exponent < 0 ? '-' : '+', std::abs(exponent));
        return out + power;
    }
    if (lastDigitExponent > 0) {
        // Whole numbers in fixed notation are written exactly, not as the
        // shortest digits padded with zeros.
        char whole[320];  // the largest double has 309 digits
        std::snprintf(whole, sizeof whole, "%.0f", value);
        return whole;
    }
    if (lastDigitExponent == 0) return out + digits;
    if (exponent >= 0) return out + digits.substr(0, size_t(exponent + 1)) + "." + digits.substr(size_t(exponent + 1));
    return out + "0." + std::string(size_t(-exponent - 1), '0') + digits;
}

}  // namespace qzgdi::detail
