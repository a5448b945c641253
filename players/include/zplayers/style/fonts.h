// Fonts, text metrics and code page 1252.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "zrecording/recording.h"

namespace qzgdi::style {

// ---- fonts and text ----

// An installed family chosen for a declared "Family:Face" name, plus the
// metrics the players place text with (fractions of the em). Each installed
// family is the metric twin of a common Windows face, which the metafile
// names, so that text takes the same room in every output.
struct FontChoice {
    std::string family;       // e.g. "Liberation Sans"
    std::string windowsFace;  // e.g. "Arial": the face of the same metrics on Windows hosts
    std::string generic;      // CSS generic family: "sans-serif", "serif", "monospace"
    bool bold = false, italic = false, narrow = false;
    double widthScale = 1;    // horizontal scale of the glyphs (narrow faces: 0.82)
    double capHeight = 0.73;  // height of capital letters
    double ascent = 0.9;      // top line above the baseline
    double descent = 0.21;    // bottom line below the baseline
};
// Swiss (and unknown families) -> Liberation Sans (Arial); Roman -> Liberation
// Serif (Times New Roman); Modern -> Liberation Mono (Courier New); Script ->
// Liberation Serif italic (no script face is common to every host, and the
// text must keep its length). The face's words Bold, Italic (or Oblique) and
// Narrow, any case, set weight, slant and width (no narrow family is
// installed: narrow faces are drawn horizontally scaled).
FontChoice MapFont(std::string_view declared);

// The advance of one code page 1252 character, in ems, before the font's
// width scale, from the face's own metrics (no kerning: no player kerns).
double CharAdvanceEm(const FontChoice &font, uint8_t byte);
// The sum of the characters' advances of `text` (code page 1252), in ems.
double TextAdvanceEm(const FontChoice &font, std::string_view text);
// The face's average character width in ems, as Windows faces state it: the
// width a font's logical width (lfWidth) is measured against.
double AverageCharWidthEm(const FontChoice &font);

// 1/33 of the window's height.
double DefaultCharHeight(const Rect &window);

// Text bytes are Windows code page 1252.
char32_t Cp1252ToUnicode(uint8_t byte);
std::string Cp1252ToUtf8(std::string_view text);

enum class HAlign { Left, Centre, Right };  // codes 0 and 1, 2, 3

}  // namespace qzgdi::style
