// The palette and the looks: the base palette, the device palette as the
// recording leaves it, the page colour of each look, and the mix modes.
#include "zplayers/style.h"

#include <algorithm>

#include "zcommon/base_palette.h"

namespace qzgdi::style {

namespace {

uint8_t ClampChannel(int32_t v) { return uint8_t(std::clamp(v, 0, 255)); }

}  // namespace

// ---- colour ----

Color BasePaletteColor(int32_t index) {
    if (index < 0 || index >= zcommon::kBasePaletteSize) return {};
    const uint8_t *rgb = zcommon::kBasePalette.rgb[index];
    return {rgb[0], rgb[1], rgb[2]};
}

Palette::Palette(Look look) : look_(look) {
    for (int32_t i = 0; i < zcommon::kBasePaletteSize; ++i) {
        entries_[size_t(i)] = BasePaletteColor(i);
        fromBase_[size_t(i)] = true;
    }
}

void Palette::Set(int32_t first, std::span<const Rgb> colors) {
    const bool base = first == 0 && colors.size() >= size_t(zcommon::kBasePaletteSize);
    for (size_t k = 0; k < colors.size(); ++k) {
        const int64_t index = int64_t(first) + int64_t(k);
        if (index < 0) continue;
        if (index >= kSize) break;
        const Rgb &c = colors[k];
        entries_[size_t(index)] = {ClampChannel(c.red), ClampChannel(c.green), ClampChannel(c.blue)};
        fromBase_[size_t(index)] = base;
    }
}

void Palette::SetColorTable(std::span<const Color> table) {
    tableSize_ = std::min(table.size(), table_.size());
    std::copy_n(table.begin(), tableSize_, table_.begin());
}

Color Palette::Resolve(int32_t index) const {
    if (index < 0 || index >= kSize) index = 7;
    if (fromBase_[size_t(index)] && size_t(index) < tableSize_) return table_[size_t(index)];
    if (look_ == Look::Paper && fromBase_[size_t(index)]) {
        if (index == 7) return {0, 0, 0};
        if (index == 8) return {255, 255, 255};
    }
    // The default colour: black on paper, green on displays (as sent it is
    // black, which would vanish on a dark page).
    if (look_ == Look::Screen && fromBase_[size_t(index)] && index == 0) return {0, 255, 0};
    return entries_[size_t(index)];
}

Color PageColor(Look look) { return look == Look::Paper ? Color{255, 255, 255} : Color{0, 0, 0}; }

Mix MixFromCode(int32_t code) {
    switch (code) {
    case 7: return Mix::Or;
    case 12: return Mix::Underpaint;
    case 6: return Mix::Xor;
    default: return Mix::Overpaint;
    }
}

}  // namespace qzgdi::style
