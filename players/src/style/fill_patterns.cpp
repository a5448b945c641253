// The fill styles: the dot shadings as 8 x 8 cells and the hatches as
// families of parallel lines.
#include "zplayers/style.h"

namespace qzgdi::style {

// ---- fills ----

FillKind FillKindFromCode(int32_t style) {
    switch (style) {
    case 2: return FillKind::Pattern;
    case 3: return FillKind::Hatch;
    case 4: return FillKind::Empty;
    // Any unlisted code, zero and negatives included, fills solid.
    default: return FillKind::Solid;
    }
}

// Each rank from 0 to 63 occurs once, so index n sets 8n of the 64 dots: 24 for index 3, 56 for 7.
PatternCell DotPattern(int32_t index, const Rect &window) {
    // An ordered-dither matrix spreads the dots of each density evenly.
    static constexpr uint8_t kBayer[8][8] = {
        {0, 32, 8, 40, 2, 34, 10, 42},  {48, 16, 56, 24, 50, 18, 58, 26}, {12, 44, 4, 36, 14, 46, 6, 38},
        {60, 28, 52, 20, 62, 30, 54, 22}, {3, 35, 11, 43, 1, 33, 9, 41},   {51, 19, 59, 27, 49, 17, 57, 25},
        {15, 47, 7, 39, 13, 45, 5, 37},  {63, 31, 55, 23, 61, 29, 53, 21}};
    // Unchecked, 0 would give an empty cell and 8 a full one; out-of-range values take the
    // sparsest shading instead.
    if (index < 1 || index > 7) index = 1;
    PatternCell cell;
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
            if (kBayer[y][x] < index * 8) cell.rows[size_t(y)] |= uint8_t(0x80 >> x);
    cell.cellSize = LargerSide(window) / 40;
    return cell;
}

// Angles are in degrees; AppendHatchSegments draws one family of lines per angle, so 5 and 6 give
// crossed hatches.
HatchSet HatchLines(int32_t index, const Rect &window) {
    const double side = LargerSide(window);
    HatchSet hatch{{}, side / 64, NominalWidth(window)};
    switch (index) {
    case 2: hatch.angles = {90}; break;
    case 3: hatch.angles = {45}; break;
    case 4: hatch.angles = {135}; break;
    case -13: hatch.angles = {45}; break;
    case -14: hatch.angles = {135}; break;
    case 5: hatch.angles = {0, 90}; break;
    case 6: hatch.angles = {45, 135}; break;
    default: hatch.angles = {0}; break;
    }
    // With a larger side of 1000, spacing grows from 15.625 to 25 and width from 2 to 4.
    if (index == -13 || index == -14) {
        hatch.spacing = side / 40;
        hatch.width = 2 * NominalWidth(window);
    }
    return hatch;
}

}  // namespace qzgdi::style
