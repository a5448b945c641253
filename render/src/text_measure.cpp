#include "text_measure.h"

#include <cairo.h>

#include <array>
#include <cmath>
#include <memory>
#include <unordered_map>
#include <vector>

#include "font_context.h"

namespace zrender {
namespace {

// The advance Cairo gives `utf8` (up to its first NUL) at a size of 1000.
double CairoAdvance(const qzgdi::style::FontChoice &font, const char *utf8) {
    const FontContext cr(font, 1000);
    cairo_text_extents_t ext;
    cairo_text_extents(cr.get(), utf8, &ext);
    return ext.x_advance;
}

// Cairo places a string's glyphs one after another from 0, each at the sum of
// the advances before it, and its advance is where the last one ends: the
// advances added from the first. So each character is measured once per
// thread and font, and a string is the sum of its characters, the same number
// to the last bit. Conversions side by side then share none of Cairo's font
// locks, which they otherwise queue on for every string.
class CharacterAdvances {
public:
    // The advance of character `c`, measured on first use.
    double Of(const qzgdi::style::FontChoice &font, char32_t c) {
        if (c < ascii_.size()) {
            double &known = ascii_[c];
            if (std::isnan(known)) known = Measure(font, c);
            return known;
        }
        if (const auto found = others_.find(c); found != others_.end()) return found->second;
        const double advance = Measure(font, c);
        if (others_.size() < kMostOthers) others_.emplace(c, advance);
        return advance;
    }

private:
    static constexpr size_t kMostOthers = 4096;
    static double Measure(const qzgdi::style::FontChoice &font, char32_t c) {
        char utf8[4] = {};
        if (c < 0x80) {
            utf8[0] = char(c);
        } else if (c < 0x800) {
            utf8[0] = char(0xC0 | (c >> 6));
            utf8[1] = char(0x80 | (c & 0x3F));
        } else {
            utf8[0] = char(0xE0 | (c >> 12));
            utf8[1] = char(0x80 | ((c >> 6) & 0x3F));
            utf8[2] = char(0x80 | (c & 0x3F));
        }
        return CairoAdvance(font, utf8);
    }
    std::array<double, 128> ascii_ = MakeUnknown();
    std::unordered_map<char32_t, double> others_;
    static std::array<double, 128> MakeUnknown() {
        std::array<double, 128> unknown;
        unknown.fill(NAN);
        return unknown;
    }
};

struct FontAdvances {
    std::string family;
    bool bold, italic;
    CharacterAdvances characters;
};

// The few fonts a thread has measured with.
CharacterAdvances &AdvancesFor(const qzgdi::style::FontChoice &font) {
    constexpr size_t kMostFonts = 64;
    thread_local std::vector<std::unique_ptr<FontAdvances>> fonts;
    for (const auto &known : fonts)
        if (known->bold == font.bold && known->italic == font.italic && known->family == font.family)
            return known->characters;
    if (fonts.size() >= kMostFonts) fonts.erase(fonts.begin());
    fonts.push_back(std::make_unique<FontAdvances>(FontAdvances{font.family, font.bold, font.italic, {}}));
    return fonts.back()->characters;
}

// The next character of `text` at `at`, moving past it; 0 for what is not
// plainly a character of one to three bytes up to U+D7FF (Cairo refuses some
// of the rest, which is then left to Cairo to measure whole).
char32_t NextCharacter(const unsigned char *text, size_t &at) {
    const unsigned char lead = text[at];
    if (lead < 0x80) {
        ++at;
        return lead;
    }
    const auto follows = [&](size_t i) { return (text[at + i] & 0xC0) == 0x80; };
    if (lead >= 0xC2 && lead < 0xE0 && follows(1)) {
        const char32_t c = char32_t(lead & 0x1F) << 6 | (text[at + 1] & 0x3F);
        at += 2;
        return c;
    }
    if (lead >= 0xE0 && lead < 0xF0 && follows(1) && follows(2)) {
        const char32_t c = char32_t(lead & 0x0F) << 12 | char32_t(text[at + 1] & 0x3F) << 6 | (text[at + 2] & 0x3F);
        if (c < 0x800 || c > 0xD7FF) return 0;
        at += 3;
        return c;
    }
    return 0;
}

}  // namespace

double MeasureAdvanceEm(const qzgdi::style::FontChoice &font, const std::string &utf8) {
    CharacterAdvances &advances = AdvancesFor(font);
    const auto *text = reinterpret_cast<const unsigned char *>(utf8.c_str());
    double x = 0;
    for (size_t at = 0; text[at] != 0;) {
        const char32_t c = NextCharacter(text, at);
        if (c == 0) return CairoAdvanceEm(font, utf8);
        x += advances.Of(font, c);
    }
    return x / 1000;
}

double CairoAdvanceEm(const qzgdi::style::FontChoice &font, const std::string &utf8) {
    return CairoAdvance(font, utf8.c_str()) / 1000;
}

}  // namespace zrender
