// Fonts: an installed family chosen for a declared name, and the advances
// and heights text is placed with.
#include "zplayers/style.h"

#include <algorithm>
#include <cctype>
#include <cmath>

#include "zcommon/ascii.h"
#include "../font_advances.h"

namespace qzgdi::style {

namespace {

std::string Trim(std::string_view s) {
    size_t b = 0, e = s.size();
    while (b < e && std::isspace(static_cast<unsigned char>(s[b]))) ++b;
    while (e > b && std::isspace(static_cast<unsigned char>(s[e - 1]))) --e;
    return std::string(s.substr(b, e - b));
}

// The words of a face name, split at blanks, hyphens and other punctuation.
std::vector<std::string> Words(std::string_view face) {
    std::vector<std::string> words;
    std::string word;
    for (char c : face) {
        if (std::isalnum(static_cast<unsigned char>(c))) {
            word += zcommon::AsciiLower(c);
        } else if (!word.empty()) {
            words.push_back(word);
            word.clear();
        }
    }
    if (!word.empty()) words.push_back(word);
    return words;
}

}  // namespace

// ---- fonts and text ----

FontChoice MapFont(std::string_view declared) {
    const size_t colon = declared.find(':');
    const std::string family = zcommon::AsciiLowered(Trim(colon == std::string_view::npos ? declared : declared.substr(0, colon)));
    const std::string_view face = colon == std::string_view::npos ? declared : declared.substr(colon + 1);
    const std::vector<std::string> words = Words(face);
    const auto has = [&](std::string_view w) { return std::find(words.begin(), words.end(), w) != words.end(); };

    // Metrics of the installed families, as fractions of the em.
    const FontChoice sans{"Liberation Sans", "Arial", "sans-serif", false, false, false, 1, 0.688, 0.905, 0.212};
    const FontChoice serif{"Liberation Serif", "Times New Roman", "serif", false, false, false, 1, 0.655, 0.891, 0.216};
    const FontChoice mono{"Liberation Mono", "Courier New", "monospace", false, false, false, 1, 0.659, 0.833, 0.300};
    FontChoice script = serif;
    script.italic = true;

    FontChoice choice = sans;
    if (family == "roman") choice = serif;
    else if (family == "modern") choice = mono;
    else if (family == "script") choice = script;
    else if (family != "swiss") {
        // A family we do not know: the face's own name may still tell.
        if (has("courier") || has("mono") || has("modern")) choice = mono;
        else if (has("times") || has("tms") || has("roman") || has("serif")) choice = serif;
        else if (has("script")) choice = script;
    }
    choice.bold = has("bold");
    choice.italic = choice.italic || has("italic") || has("oblique");
    choice.narrow = has("narrow");
    // Narrow faces are the regular face squeezed, in the metafile too (by
    // the font's logical width), so no narrow face need be installed.
    if (choice.narrow) choice.widthScale = 0.82;
    return choice;
}

namespace {

const FaceAdvances &AdvancesOf(const FontChoice &font) {
    int family = 0;  // sans
    if (font.family == "Liberation Serif") family = 1;
    else if (font.family == "Liberation Mono") family = 2;
    return kFaceAdvances[family * 4 + (font.bold ? 1 : 0) + (font.italic ? 2 : 0)];
}

}  // namespace

double CharAdvanceEm(const FontChoice &font, uint8_t byte) {
    const FaceAdvances &face = AdvancesOf(font);
    return double(face.advances[byte]) / double(face.unitsPerEm);
}

double TextAdvanceEm(const FontChoice &font, std::string_view text) {
    const FaceAdvances &face = AdvancesOf(font);
    int64_t units = 0;
    for (char c : text) units += face.advances[static_cast<uint8_t>(c)];
    return double(units) / double(face.unitsPerEm);
}

double AverageCharWidthEm(const FontChoice &font) {
    const FaceAdvances &face = AdvancesOf(font);
    return double(face.averageWidth) / double(face.unitsPerEm);
}

double DefaultCharHeight(const Rect &window) {
    const Rect n = Normalized(window);
    const double h = n.y1 - n.y0;
    return (std::isfinite(h) && h > 0 ? h : 1.0) / 33;
}

}  // namespace qzgdi::style
