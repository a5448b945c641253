// ASCII case folding: names in profiles, symbol sets, font faces and
// command lines compare without regard to case, and never by the locale.
#pragma once

#include <string>
#include <string_view>

namespace zcommon {

constexpr char AsciiUpper(char c) { return c >= 'a' && c <= 'z' ? char(c - 'a' + 'A') : c; }
constexpr char AsciiLower(char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; }

constexpr bool AsciiEqualIgnoringCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        if (AsciiLower(a[i]) != AsciiLower(b[i])) return false;
    }
    return true;
}

// The same for two nul-terminated texts.
constexpr bool AsciiEqualIgnoringCase(const char *a, const char *b) {
    for (;; ++a, ++b) {
        if (AsciiLower(*a) != AsciiLower(*b)) return false;
        if (*a == 0) return true;
    }
}

inline std::string AsciiLowered(std::string_view text) {
    std::string out(text);
    for (char &c : out) c = AsciiLower(c);
    return out;
}

}  // namespace zcommon
