// Pens, brushes and fonts: made when the attributes change. A font is
// deleted when it is replaced; the last few pens and brushes are kept made
// and selected again (a chart goes round a few colours thousands of times),
// the longest unused deleted, the rest at the end.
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

// A line of width 0 is a cosmetic pen: one pixel of whatever device plays
// the metafile, at any scale.
constexpr uint32_t kPsCosmetic = 0;

uint8_t PitchAndFamily(const std::string &generic) {
    if (generic == "serif") return 0x10 | 2;     // roman, variable pitch
    if (generic == "monospace") return 0x30 | 1; // modern, fixed pitch
    return 0x20 | 2;                             // swiss
}

}  // namespace

void Player::Replace(uint32_t &handle, uint32_t selected, uint32_t made) {
    writer_.Add(kSelectObject, {selected});
    if (handle != 0) {
        writer_.Add(kDeleteObject, {handle});
        writer_.Free(handle);
    }
    handle = made;
}

template <class Make>
void Player::SelectKept(std::vector<MadeObject> &kept, const ObjectKey &key, Make make) {
    // Enough for the colours and widths a chart goes round (the handle
    // table stays small).
    constexpr size_t kKept = 16;
    const auto found = std::find_if(kept.begin(), kept.end(), [&](const MadeObject &o) { return o.key == key; });
    if (found != kept.end()) {
        found->lastUsed = ++objectUses_;
        writer_.Add(kSelectObject, {found->handle});
        return;
    }
    if (kept.size() == kKept) {
        // Not the selected one, which was the last used.
        const auto oldest = std::min_element(kept.begin(), kept.end(), [](const MadeObject &a, const MadeObject &b) {
            return a.lastUsed < b.lastUsed;
        });
        writer_.Add(kDeleteObject, {oldest->handle});
        writer_.Free(oldest->handle);
        kept.erase(oldest);
    }
    const uint32_t handle = writer_.NewHandle();
    make(handle);
    writer_.Add(kSelectObject, {handle});
    kept.push_back({key, handle, ++objectUses_});
}

void Player::SelectPen(const std::optional<style::Stroke> &stroke) {
    ObjectKey key;
    key.kind = ObjectKey::Kind::Stock;
    if (stroke) {
        key.kind = ObjectKey::Kind::Made;
        key.width = stroke->width > 0 ? std::max(1, LengthToLogical(stroke->width)) : 0;
        key.color = ColorRef(stroke->color);
    }
    if (dc_.pen == key) return;
    dc_.pen = key;
    if (!stroke) {
        writer_.Add(kSelectObject, {kStockNullPen});
        return;
    }
    SelectKept(pens_, key, [&](uint32_t handle) {
        const bool hairline = key.width == 0;
        const uint32_t penStyle = hairline ? kPsCosmetic : kPsGeometric | kPsEndcapFlat | kPsJoinMiter;
        writer_.Add(kExtCreatePen, {handle, 0, 0, 0, 0, penStyle, uint32_t(hairline ? 1 : key.width), kBsSolid,
                                    key.color, 0, 0}); // no hatch, no style entries
    });
}

void Player::SelectBrush(const std::optional<style::Color> &color) {
    ObjectKey key;
    key.kind = color ? ObjectKey::Kind::Made : ObjectKey::Kind::Stock;
    if (color) key.color = ColorRef(*color);
    if (dc_.brush == key) return;
    dc_.brush = key;
    if (!color) {
        writer_.Add(kSelectObject, {kStockNullBrush});
        return;
    }
    SelectKept(brushes_, key, [&](uint32_t handle) {
        writer_.Add(kCreateBrushIndirect, {handle, kBsSolid, key.color, 0});
    });
}

void Player::SelectFont(const style::TextItem &item) {
    const int32_t height = std::max(1, LengthToLogical(item.emSize));
    // Escapement: tenths of a degree, counter-clockwise as the page shows it.
    const double angle = std::atan2(item.baseDir.y, item.baseDir.x) * 180 / std::numbers::pi;
    auto escapement = int32_t(std::lround(angle * 10));
    if (escapement < 0) escapement += 3600;
    const bool italic = item.font.italic;  // shear is the text's transform, not a face
    const int32_t weight = item.font.bold ? 700 : 400;
    const std::string &face = item.font.windowsFace;
    const std::string key = face + " " + std::to_string(height) + " " + std::to_string(escapement) + " " + std::to_string(weight) + (italic ? " i" : "");
    if (dc_.font == key) return;
    dc_.font = key;
    const uint8_t family = PitchAndFamily(item.font.generic);
    const uint32_t handle = writer_.NewHandle();
    // The handle, a LogFontPanose: the LOGFONTW, then full name, style,
    // version, ..., all zero.
    Cursor f = writer_.Add(kExtCreateFontIndirectW, 4 + 320);
    f.U32(handle);
    f.I32(-height).I32(0);
    f.I32(escapement).I32(escapement).I32(weight);
    f.U8(italic ? 1 : 0).U8(0).U8(0).U8(0 /* ANSI */).U8(0).U8(0).U8(4 /* antialiased */).U8(family);
    for (size_t i = 0; i < 32; ++i) f.U16(i < face.size() && i < 31 ? uint8_t(face[i]) : 0);
    Replace(dc_.fontHandle, handle, handle);
}

void Player::ReleaseObjects(bool all) {
    SelectPen(std::nullopt);
    SelectBrush(std::nullopt);
    if (dc_.fontHandle != 0) {
        writer_.Add(kSelectObject, {kStockSystemFont});
        writer_.Add(kDeleteObject, {dc_.fontHandle});
        writer_.Free(dc_.fontHandle);
        dc_.fontHandle = 0;
    }
    dc_.font.reset();
    if (!all) return;
    for (auto *kept : {&pens_, &brushes_}) {
        for (const MadeObject &o : *kept) {
            writer_.Add(kDeleteObject, {o.handle});
            writer_.Free(o.handle);
        }
        kept->clear();
    }
}

}  // namespace qzgdi::emf
