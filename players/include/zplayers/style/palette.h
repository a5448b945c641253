// The palette and the looks, and the mix modes.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <span>

#include "zrecording/recording.h"

namespace qzgdi::style {

// ---- colour ----

struct Color {
    uint8_t red = 0, green = 0, blue = 0;
    bool operator==(const Color &) const = default;
};

// Paper look: white page; index 7 (neutral) and 8 (background) of the base
// palette draw black and white. Screen look: black page, palette as sent,
// but index 0 of the base palette (the default colour, sent as black) draws
// green, as displays showed it.
enum class Look { Paper, Screen };

// The colour of entry `index` (0 to 80) of the filter's base palette; black
// outside that range.
Color BasePaletteColor(int32_t index);

// The device palette as DlSetPalette calls leave it. Starts as the base
// palette. A call that sets entries 0 to 80 at once sends the base palette;
// entries written by any other call (image palettes) are drawn as sent, in
// either look.
class Palette {
public:
    static constexpr int32_t kSize = 256;
    explicit Palette(Look look = Look::Paper);
    void Set(int32_t first, std::span<const Rgb> colors);
    void Set(int32_t first, std::initializer_list<Rgb> colors) { Set(first, std::span(colors.begin(), colors.size())); }
    // A host's colour table (a profile's Color entries): entry i is drawn for
    // index i where the base palette stands, in either look. Image palettes
    // are drawn as sent.
    void SetColorTable(std::span<const Color> table);
    // The colour drawn for a palette index. Indices outside 0..255 draw as
    // the neutral colour (index 7).
    Color Resolve(int32_t index) const;
    // The page colour and the colour of opaque gaps: index 8.
    Color Background() const { return Resolve(8); }
    Look look() const { return look_; }

private:
    std::array<Color, kSize> entries_{};
    std::array<bool, kSize> fromBase_{};
    std::array<Color, kSize> table_{};
    size_t tableSize_ = 0;
    Look look_;
};

// The page colour of a look (white for paper, black for screen).
Color PageColor(Look look);

// ---- mix ----

enum class Mix {
    Overpaint,   // 3, and every unknown code
    Or,          // 7: OR of colour indices; approximated by the lighter colour
    Underpaint,  // 12: drawn beneath what is already there
    Xor,         // 6: exclusive-or; approximated by the colour difference
};
Mix MixFromCode(int32_t code);

}  // namespace qzgdi::style
