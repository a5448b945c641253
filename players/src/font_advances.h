// Advance widths of the faces the players draw text with, read from the font
// files once by scripts/font-advances/generate.sh (font_advances.cpp is its
// output), so that every player places text by the same metrics without a
// font library.
#pragma once

#include <array>
#include <cstdint>

namespace qzgdi::style {

struct FaceAdvances {
    int32_t unitsPerEm;
    // The face's average character width as Windows faces give it (the
    // weighted lower-case average): what GDI divides a font's lfWidth by.
    int32_t averageWidth;
    std::array<uint16_t, 256> advances;  // per code page 1252 byte, font units
};

// Sans, Serif, Mono, each Regular, Bold, Italic, Bold Italic.
enum class FontFace { SansRegular, SansBold, SansItalic, SansBoldItalic, SerifRegular, SerifBold, SerifItalic,
                      SerifBoldItalic, MonoRegular, MonoBold, MonoItalic, MonoBoldItalic };
extern const FaceAdvances kFaceAdvances[12];

}  // namespace qzgdi::style
