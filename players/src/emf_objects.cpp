// Pens, brushes and fonts: made when the attributes change, deleted when
// they are replaced.
#include <algorithm>
#include <cmath>
#include <numbers>

#include "emf_player.h"

namespace qzgdi::emf {
namespace {

// Flat ends and mitred corners, as every output draws lines: a line ends
// where its points say, and corners stay sharp (docs/outputs.md).
constexpr uint32_t kPsEndcapFlat = 0x200;
constexpr uint32_t kPsJoinMiter = 0x2000;
constexpr uint32_t kPsGeometric = 0x10000;
constexpr uint32_t kBsSolid = 0;

// A hairline: 1/96 inch, one pixel of a screen, at 1200 dots per inch.
constexpr int32_t kHairline = 12;

std::string ColorKey(style::Color c) {
    return std::to_string(c.red) + "," + std::to_string(c.green) + "," + std::to_string(c.blue);
}

uint8_t PitchAndFamily(const std::string &generic) {
    if (generic == "serif") return 0x10 | 2;     // roman, variable pitch
    if (generic == "monospace") return 0x30 | 1; // modern, fixed pitch
    return 0x20 | 2;                             // swiss
}

}  // namespace

void Player::Replace(uint32_t &handle, uint32_t stock, const std::function<void(uint32_t)> &create) {
    uint32_t selected = stock;
    uint32_t made = 0;
    if (create) {
        made = writer_.NewHandle();
        create(made);
        selected = made;
    }
    writer_.Add(kSelectObject, Fields().U32(selected));
    if (handle != 0) {
        writer_.Add(kDeleteObject, Fields().U32(handle));
        writer_.Free(handle);
    }
    handle = made;
}

void Player::SelectPen(const std::optional<style::Stroke> &stroke) {
    std::string key = "stock";
    int32_t width = 0;
    if (stroke) {
        width = stroke->width > 0 ? std::max(1, LengthToLogical(stroke->width)) : kHairline;
        key = ColorKey(stroke->color) + " " + std::to_string(width);
    }
    if (dc_.pen == key) return;
    dc_.pen = key;
    if (!stroke) {
        Replace(dc_.penHandle, kStockNullPen, nullptr);
        return;
    }
    const style::Color color = stroke->color;
    Replace(dc_.penHandle, 0, [&](uint32_t handle) {
        Fields f;
        f.U32(handle).U32(0).U32(0).U32(0).U32(0);
        f.U32(kPsGeometric | kPsEndcapFlat | kPsJoinMiter).U32(uint32_t(width)).U32(kBsSolid).U32(ColorRef(color));
        f.U32(0).U32(0);  // no hatch, no style entries
        writer_.Add(kExtCreatePen, f);
    });
}

void Player::SelectBrush(const std::optional<style::Color> &color) {
    const std::string key = color ? ColorKey(*color) : "stock";
    if (dc_.brush == key) return;
    dc_.brush = key;
    if (!color) {
        Replace(dc_.brushHandle, kStockNullBrush, nullptr);
        return;
    }
    const style::Color c = *color;
    Replace(dc_.brushHandle, 0, [&](uint32_t handle) {
        writer_.Add(kCreateBrushIndirect, Fields().U32(handle).U32(kBsSolid).U32(ColorRef(c)).U32(0));
    });
}

void Player::SelectFont(const style::TextItem &item) {
    const int32_t height = std::max(1, LengthToLogical(item.emSize));
    // Escapement: tenths of a degree, counter-clockwise as the page shows it.
    const double angle = std::atan2(item.baseDir.y, item.baseDir.x) * 180 / std::numbers::pi;
    auto escapement = int32_t(std::lround(angle * 10));
    if (escapement < 0) escapement += 3600;
    const bool italic = item.font.italic || item.shear > 0.1;
    const int32_t weight = item.font.bold ? 700 : 400;
    const std::string &face = item.font.windowsFace;
    const std::string key = face + " " + std::to_string(height) + " " + std::to_string(escapement) + " " + std::to_string(weight) + (italic ? " i" : "");
    if (dc_.font == key) return;
    dc_.font = key;
    const uint8_t family = PitchAndFamily(item.font.generic);
    Replace(dc_.fontHandle, 0, [&](uint32_t handle) {
        Fields f;
        f.U32(handle);
        f.I32(-height).I32(0);
        f.I32(escapement).I32(escapement).I32(weight);
        f.U8(italic ? 1 : 0).U8(0).U8(0).U8(0 /* ANSI */).U8(0).U8(0).U8(4 /* antialiased */).U8(family);
        for (size_t i = 0; i < 32; ++i) f.U16(i < face.size() && i < 31 ? uint8_t(face[i]) : 0);
        // The rest of a LogFontPanose: full name, style, version, ..., all zero.
        while (f.size() < 4 + 320) f.U8(0);
        writer_.Add(kExtCreateFontIndirectW, f);
    });
}

void Player::ReleaseObjects() {
    SelectPen(std::nullopt);
    SelectBrush(std::nullopt);
    if (dc_.fontHandle != 0) {
        writer_.Add(kSelectObject, Fields().U32(kStockSystemFont));
        writer_.Add(kDeleteObject, Fields().U32(dc_.fontHandle));
        writer_.Free(dc_.fontHandle);
        dc_.fontHandle = 0;
    }
    dc_.font.reset();
}

}  // namespace qzgdi::emf
