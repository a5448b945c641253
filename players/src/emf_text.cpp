// Text: a font for the item, its colour and alignment, and EXTTEXTOUTW with
// the advance of every character from the face's own metrics, so that the
// text takes the room it takes in the other outputs. Stretched or squeezed
// text (narrow faces, fitted text) is the face at its natural width under a
// world transform that scales it along its baseline, and sheared text is the
// upright face under one that slants it (an italic face would slant by its
// own angle, not the picture's, and take other glyphs): a font's lfWidth is
// divided by the face's average character width, which differs between
// faces of the same metrics (the Liberation faces' is a third larger than
// the Windows faces'), so a reader's substitute face would stretch it by
// another amount.
#include <algorithm>
#include <cmath>

#include "emf_player.h"

namespace qzgdi::emf {
namespace {

constexpr uint32_t kTaBaseline = 24;
constexpr uint32_t kTaCenter = 6;
constexpr uint32_t kTaRight = 2;
constexpr uint32_t kGmCompatible = 1;
constexpr uint32_t kGmAdvanced = 2;
constexpr uint32_t kMwtIdentity = 1;

}  // namespace

void Player::Text(const style::TextItem &item) {
    if (Beneath(item.mix)) return;  // drawn by Begin
    if (item.text.empty()) return;
    // The glyphs' horizontal scale against their natural width: the narrow
    // faces' squeeze, or the fit of fitted text, which stretches the glyphs
    // as well as the spacing (as the other outputs draw it).
    const double naturalEm = style::TextAdvanceEm(item.font, item.text);
    double stretch = item.font.widthScale;
    if (item.fittedWidth > 0 && naturalEm > 0) stretch = item.fittedWidth / (naturalEm * item.emSize);
    if (!std::isfinite(stretch) || stretch <= 0) return;
    if (glyphOutlines_) {
        TextAsOutlines(item, stretch, naturalEm);
        return;
    }
    std::vector<uint16_t> units;
    for (unsigned char byte : item.text) units.push_back(uint16_t(style::Cp1252ToUnicode(byte)));
    const int32_t height = std::max(1, LengthToLogical(item.emSize));
    const bool stretched = std::fabs(stretch - 1) > 1e-3;
    // The tops of the glyphs lean from the baseline's normal by the shear,
    // or by a character orientation whose up is not the baseline turned a
    // quarter left (skewed or mirrored).
    const double lean = item.shear + item.upDir.x * item.baseDir.x + item.upDir.y * item.baseDir.y;
    const bool plain = std::fabs(item.shear) < 1e-6 && std::fabs(item.upDir.x + item.baseDir.y) < 1e-6 &&
                         std::fabs(item.upDir.y - item.baseDir.x) < 1e-6;
    const bool transformed = stretched || !plain;

    SetRop2(item.mix);
    if (transformed) {
        // Upright under the transform, which slants the text and turns it
        // onto its baseline.
        style::TextItem upright = item;
        upright.baseDir = {1, 0};
        SelectFont(upright);
    } else {
        SelectFont(item);
    }
    SetTextColor(item.color);
    SetBkMode(item.opaque, item.background);
    uint32_t align = kTaBaseline;
    if (item.align == style::HAlign::Centre) align |= kTaCenter;
    if (item.align == style::HAlign::Right) align |= kTaRight;
    SetTextAlign(align);

    const DlPoint baseline{item.position.x + item.upDir.x * item.baselineShift,
                           item.position.y + item.upDir.y * item.baselineShift};
    const PointL reference = ToLogical(baseline);
    // Device units of advance per em, along the baseline before any transform.
    const double perEm = item.emSize * (stretched ? 1 : stretch);
    std::vector<int32_t> dx;
    double placed = 0;
    for (unsigned char byte : item.text) {
        // Whole advances that add up to the total, so rounding does not drift.
        const auto before = std::lround(placed * mapping_.scale);
        placed += style::CharAdvanceEm(item.font, byte) * perEm;
        dx.push_back(int32_t(std::lround(placed * mapping_.scale) - before));
    }
    if (transformed) SetTextTransform(reference, item, stretch);

    const auto chars = uint32_t(units.size());
    constexpr uint32_t kFixed = 76;
    const uint32_t stringBytes = (chars * 2 + 3) / 4 * 4;
    const auto extent = LengthToLogical(placed * (stretched ? stretch : 1) + std::fabs(lean) * item.emSize);
    const RectL bounds{reference.x - extent, reference.y - height, reference.x + extent, reference.y + height};
    Cursor f = writer_.Add(kExtTextOutW, kFixed - 8 + stringBytes + size_t(chars) * 4);
    f.Rect(bounds).U32(transformed ? kGmAdvanced : kGmCompatible).F32(1).F32(1);
    f.I32(reference.x).I32(reference.y).U32(chars).U32(kFixed).U32(0 /* no options */).Rect({});
    f.U32(kFixed + stringBytes);
    for (uint16_t unit : units) f.U16(unit);
    f.Skip(stringBytes - chars * 2);
    for (int32_t advance : dx) f.I32(advance);
    if (transformed) {
        Cursor identity = writer_.Add(kModifyWorldTransform, 28);
        identity.F32(1).F32(0).F32(0).F32(1).F32(0).F32(0).U32(kMwtIdentity);
    }
}

void Player::SetTextTransform(PointL reference, const style::TextItem &item, double stretch) {
    // Logical y runs down the page: the baseline's direction there, and the
    // direction the tops of the glyphs lie in (the up direction moved along
    // the baseline by the shear), per unit of the upright face's height.
    double ux = item.baseDir.x, uy = -item.baseDir.y;
    const double length = std::hypot(ux, uy);
    if (!(length > 0) || !std::isfinite(length)) {
        ux = 1;
        uy = 0;
    } else {
        ux /= length;
        uy /= length;
    }
    double vx = item.upDir.x + item.shear * ux, vy = -item.upDir.y + item.shear * uy;
    if (!std::isfinite(vx) || !std::isfinite(vy) || !(std::hypot(vx, vy) > 0)) {
        vx = uy;
        vy = -ux;
    }
    // The face's x (its advance) onto the baseline, stretched, and its up
    // (logical -y) onto the tops' direction, about the reference point:
    // x' = m11 x + m21 y + dx, y' = m12 x + m22 y + dy.
    const double m11 = ux * stretch, m12 = uy * stretch, m21 = -vx, m22 = -vy;
    const double rx = reference.x, ry = reference.y;
    const double dx = rx - (m11 * rx + m21 * ry), dy = ry - (m12 * rx + m22 * ry);
    writer_.Add(kSetWorldTransform, 24).F32(float(m11)).F32(float(m12)).F32(float(m21)).F32(float(m22))
        .F32(float(dx)).F32(float(dy));
}

}  // namespace qzgdi::emf
