// Pens, brushes and fonts: made when the attributes change, deleted when
// they are replaced.
#include <algorithm>
#include <cmath>
#include <numbers>

#include "emf_player.h"

namespace qzgdi::emf {
namespace {

constexpr uint32_t kPsUserStyle = 7;
constexpr uint32_t kPsEndcapFlat = 0x200;
constexpr uint32_t kPsJoinRound = 0x0000;
constexpr uint32_t kPsGeometric = 0x10000;
constexpr uint32_t kBsSolid = 0;
constexpr uint32_t kBsHatched = 2;
constexpr uint32_t kDibRgbColors = 0;

// A hairline: 1/96 inch, one pixel of a screen, at 1200 dots per inch.
constexpr int32_t kHairline = 12;

enum Hatch : uint32_t { kHorizontal = 0, kVertical = 1, kFallingDiagonal = 2, kRisingDiagonal = 3, kCross = 4,
                        kDiagonalCross = 5 };

// The standard hatch closest to a family of line angles (degrees, y up).
uint32_t HatchStyle(const style::HatchSet &hatch) {
    bool flat = false, upright = false, rising = false, falling = false;
    for (double angle : hatch.angles) {
        double a = std::fmod(angle, 180.0);
        if (a < 0) a += 180;
        if (a < 22.5 || a >= 157.5) flat = true;
        else if (a < 67.5) rising = true;
        else if (a < 112.5) upright = true;
        else falling = true;
    }
    if (flat && upright) return kCross;
    if (rising && falling) return kDiagonalCross;
    if (upright) return kVertical;
    if (rising) return kRisingDiagonal;
    if (falling) return kFallingDiagonal;
    return kHorizontal;
}

std::string ColorKey(style::Color c) {
    return std::to_string(c.red) + "," + std::to_string(c.green) + "," + std::to_string(c.blue);
}

void Rgbquad(Fields &f, style::Color c) { f.U8(c.blue).U8(c.green).U8(c.red).U8(0); }

uint8_t PitchAndFamily(const std::string &generic) {
    if (generic == "serif") return 0x10 | 2;     // roman, variable pitch
    if (generic == "monospace") return 0x30 | 1; // modern, fixed pitch
    if (generic == "cursive") return 0x40 | 2;   // script
    return 0x20 | 2;                             // swiss
}

// Hosts of the metafile know the common Windows faces; elsewhere they are
// aliases of the metric twins the other players use.
std::string WindowsFace(const style::FontChoice &font) {
    if (font.generic == "sans-serif") return font.narrow ? "Arial Narrow" : "Arial";
    if (font.generic == "serif") return "Times New Roman";
    if (font.generic == "monospace") return "Courier New";
    return font.family;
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
    std::vector<uint32_t> dashes;
    int32_t width = 0;
    if (stroke) {
        width = stroke->width > 0 ? std::max(1, LengthToLogical(stroke->width)) : kHairline;
        for (double d : stroke->dashes) dashes.push_back(uint32_t(std::max(1, LengthToLogical(d))));
        if (dashes.size() % 2 == 1) dashes.insert(dashes.end(), dashes.begin(), dashes.end());
        key = ColorKey(stroke->color) + " " + std::to_string(width);
        for (uint32_t d : dashes) key.append(" ").append(std::to_string(d));
    }
    if (dc_.pen == key) return;
    dc_.pen = key;
    if (!stroke) {
        Replace(dc_.penHandle, kStockNullPen, nullptr);
        return;
    }
    const style::Color color = stroke->color;
    Replace(dc_.penHandle, 0, [&](uint32_t handle) {
        uint32_t penStyle = kPsGeometric | kPsJoinRound;
        if (!dashes.empty()) penStyle |= kPsUserStyle | kPsEndcapFlat;
        Fields f;
        f.U32(handle).U32(0).U32(0).U32(0).U32(0);
        f.U32(penStyle).U32(uint32_t(width)).U32(kBsSolid).U32(ColorRef(color)).U32(0);
        f.U32(uint32_t(dashes.size()));
        for (uint32_t d : dashes) f.U32(d);
        writer_.Add(kExtCreatePen, f);
    });
}

void Player::SelectBrush(const std::optional<style::Fill> &fill) {
    std::string key = "stock";
    if (fill) {
        key = ColorKey(fill->color);
        if (fill->kind == style::FillKind::Hatch) key += " hatch " + std::to_string(HatchStyle(fill->hatch));
        if (fill->kind == style::FillKind::Pattern) {
            key += " pattern " + ColorKey(fill->background);
            for (uint8_t row : fill->pattern.rows) key.append(" ").append(std::to_string(row));
        }
    }
    if (dc_.brush == key) return;
    dc_.brush = key;
    if (!fill) {
        Replace(dc_.brushHandle, kStockNullBrush, nullptr);
        return;
    }
    const style::Fill f = *fill;
    Replace(dc_.brushHandle, 0, [&](uint32_t handle) {
        if (f.kind == style::FillKind::Pattern) {
            // An 8 x 8 one-bit DIB: 0 the gaps (background colour), 1 the dots.
            // GDI draws pattern brushes opaque whatever the background mode.
            constexpr uint32_t kFixed = 32, kBmi = 40 + 8, kBits = 8 * 4;
            Fields r;
            r.U32(handle).U32(kDibRgbColors).U32(kFixed).U32(kBmi).U32(kFixed + kBmi).U32(kBits);
            r.U32(40).I32(8).I32(8).U16(1).U16(1).U32(0).U32(kBits).I32(0).I32(0).U32(2).U32(0);
            Rgbquad(r, f.background);
            Rgbquad(r, f.color);
            for (int row = 7; row >= 0; --row) r.U8(f.pattern.rows[size_t(row)]).U8(0).U8(0).U8(0);
            writer_.Add(kCreateDibPatternBrushPt, r);
            return;
        }
        const bool hatched = f.kind == style::FillKind::Hatch;
        writer_.Add(kCreateBrushIndirect, Fields()
                                              .U32(handle)
                                              .U32(hatched ? kBsHatched : kBsSolid)
                                              .U32(ColorRef(f.color))
                                              .U32(hatched ? HatchStyle(f.hatch) : 0));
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
    const std::string face = WindowsFace(item.font);
    const std::string key = face + " " + std::to_string(height) + " " + std::to_string(escapement) + " " +
                            std::to_string(weight) + (italic ? " i" : "") + (item.font.narrow ? " n" : "");
    if (dc_.font == key) return;
    dc_.font = key;
    const uint8_t family = PitchAndFamily(item.font.generic);
    Replace(dc_.fontHandle, 0, [&](uint32_t handle) {
        Fields f;
        f.U32(handle);
        f.I32(-height).I32(item.font.narrow ? int32_t(std::lround(height * 0.82 / 2)) : 0);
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
