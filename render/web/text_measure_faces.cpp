// Text advance from the players' table of the faces' advances, for builds
// without Cairo and fontconfig (WebAssembly). The table is read from the same
// font files Cairo measures, so both builds place text alike.
#include <array>
#include <cstdint>
#include <string_view>

#include "../src/text_measure.h"

namespace zrender {
namespace {

// The code page 1252 byte of a character; '?' when the page has none.
char Cp1252ByteOf(char32_t c) {
    static const std::array<char32_t, 256> kUnicode = [] {
        std::array<char32_t, 256> table{};
        for (int byte = 0; byte < 256; ++byte) table[size_t(byte)] = qzgdi::style::Cp1252ToUnicode(uint8_t(byte));
        return table;
    }();
    for (int byte = 0; byte < 256; ++byte)
        if (kUnicode[size_t(byte)] == c) return char(byte);
    return '?';
}

// The next character of `utf8` from `at`, moving `at` past it; a broken
// sequence gives U+FFFD for its first byte.
char32_t NextCharacter(std::string_view utf8, size_t &at) {
    const auto lead = uint8_t(utf8[at++]);
    if (lead < 0x80) return lead;
    const int extra = lead >= 0xF0 ? 3 : lead >= 0xE0 ? 2 : lead >= 0xC0 ? 1 : -1;
    if (extra < 0 || at + size_t(extra) > utf8.size()) return 0xFFFD;
    char32_t c = lead & (0x3F >> extra);
    for (int i = 0; i < extra; ++i) {
        const auto next = uint8_t(utf8[at + size_t(i)]);
        if ((next & 0xC0) != 0x80) return 0xFFFD;
        c = c << 6 | (next & 0x3F);
    }
    at += size_t(extra);
    return c;
}

}  // namespace

double MeasureAdvanceEm(const qzgdi::style::FontChoice &font, const std::string &utf8) {
    std::string bytes;
    for (size_t at = 0; at < utf8.size();) {
        const char32_t c = NextCharacter(utf8, at);
        if (c == 0) break;  // text is measured as a C string, as Cairo is handed it
        bytes += Cp1252ByteOf(c);
    }
    return qzgdi::style::TextAdvanceEm(font, bytes);
}

}  // namespace zrender
