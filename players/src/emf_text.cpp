// Text: a font for the item, its colour and alignment, and EXTTEXTOUTW with
// the advance of every character from the face's own metrics, so that the
// text takes the room it takes in the other outputs.
#include <algorithm>
#include <cmath>

#include "emf_player.h"

namespace qzgdi::emf {
namespace {

constexpr uint32_t kTaBaseline = 24;
constexpr uint32_t kTaCenter = 6;
constexpr uint32_t kTaRight = 2;
constexpr uint32_t kGmCompatible = 1;

}  // namespace

void Player::Text(const style::TextItem &item) {
    if (item.text.empty()) return;
    std::vector<uint16_t> units;
    for (unsigned char byte : item.text) units.push_back(uint16_t(style::Cp1252ToUnicode(byte)));

    // The glyphs' horizontal scale against their natural width: the narrow
    // faces' squeeze, or the fit of fitted text, which stretches the glyphs
    // as well as the spacing (as the other outputs draw it).
    const double naturalEm = style::TextAdvanceEm(item.font, item.text);
    double stretch = item.font.widthScale;
    if (item.fittedWidth > 0 && naturalEm > 0) stretch = item.fittedWidth / (naturalEm * item.emSize);
    if (!std::isfinite(stretch) || stretch <= 0) return;
    const int32_t height = std::max(1, LengthToLogical(item.emSize));
    int32_t width = 0;
    if (std::fabs(stretch - 1) > 1e-3) {
        const double w = style::AverageCharWidthEm(item.font) * stretch * double(height);
        width = int32_t(std::lround(std::clamp(w, 1.0, 1e6)));
    }

    SetRop2(item.mix);
    SelectFont(item, width);
    SetTextColor(item.color);
    SetBkMode(item.opaque, item.background);
    uint32_t align = kTaBaseline;
    if (item.align == style::HAlign::Centre) align |= kTaCenter;
    if (item.align == style::HAlign::Right) align |= kTaRight;
    SetTextAlign(align);

    const DlPoint baseline{item.position.x + item.upDir.x * item.baselineShift,
                           item.position.y + item.upDir.y * item.baselineShift};
    const PointL reference = ToLogical(baseline);
    const double perEm = item.emSize * stretch;  // device units of advance per em
    std::vector<int32_t> dx;
    double placed = 0;
    for (unsigned char byte : item.text) {
        // Whole advances that add up to the total, so rounding does not drift.
        const auto before = std::lround(placed * mapping_.scale);
        placed += style::CharAdvanceEm(item.font, byte) * perEm;
        dx.push_back(int32_t(std::lround(placed * mapping_.scale) - before));
    }

    const auto chars = uint32_t(units.size());
    constexpr uint32_t kFixed = 76;
    const uint32_t stringBytes = (chars * 2 + 3) / 4 * 4;
    const auto extent = LengthToLogical(placed);
    const RectL bounds{reference.x - extent, reference.y - height, reference.x + extent, reference.y + height};
    Fields f;
    f.Rect(bounds).U32(kGmCompatible).F32(1).F32(1);
    f.I32(reference.x).I32(reference.y).U32(chars).U32(kFixed).U32(0 /* no options */).Rect({});
    f.U32(kFixed + stringBytes);
    for (uint16_t unit : units) f.U16(unit);
    f.Align4();
    for (int32_t advance : dx) f.I32(advance);
    writer_.Add(kExtTextOutW, f);
}

}  // namespace qzgdi::emf
