// The base palette: the 81 colours a picture's colour numbers stand for
// before any palette of its own. The filter sends it to the drawing library;
// the players start from it.
#pragma once

#include <cstdint>

namespace zcommon {

inline constexpr int kBasePaletteSize = 81;

struct BasePaletteTable {
    uint8_t rgb[kBasePaletteSize][3];  // red, green, blue
};

// The picture's colour numbers 0 to 16, then a 4 x 4 x 4 colour cube: entry
// 17 + 16 g + 4 r + b has the levels 00 55 AA FF picked by r, g and b.
constexpr BasePaletteTable MakeBasePalette() {
    constexpr uint8_t kNamed[17][3] = {
        {0x00, 0x00, 0x00}, {0x00, 0x00, 0xFF}, {0xFF, 0x00, 0x00}, {0xFF, 0x00, 0xFF}, {0x00, 0xFF, 0x00},
        {0x00, 0xFF, 0xFF}, {0xFF, 0xFF, 0x00}, {0xFF, 0xFF, 0xFF}, {0x00, 0x00, 0x00}, {0x00, 0x00, 0x7F},
        {0xFF, 0x7F, 0x00}, {0x7F, 0x00, 0x7F}, {0x00, 0x7F, 0x00}, {0x00, 0x7F, 0x7F}, {0xAA, 0xAA, 0x00},
        {0x7F, 0x7F, 0x7F}, {0x7F, 0x7F, 0x00}};
    BasePaletteTable table{};
    for (int i = 0; i < 17; ++i) {
        for (int c = 0; c < 3; ++c) table.rgb[i][c] = kNamed[i][c];
    }
    for (int g = 0; g < 4; ++g) {
        for (int r = 0; r < 4; ++r) {
            for (int b = 0; b < 4; ++b) {
                uint8_t *entry = table.rgb[17 + 16 * g + 4 * r + b];
                entry[0] = uint8_t(r * 0x55);
                entry[1] = uint8_t(g * 0x55);
                entry[2] = uint8_t(b * 0x55);
            }
        }
    }
    return table;
}

inline constexpr BasePaletteTable kBasePalette = MakeBasePalette();

}  // namespace zcommon
