// Text: a font for the item, its colour and alignment, and EXTTEXTOUTW with
// the advance of every character.
#include <cmath>

#include "emf_player.h"

namespace qzgdi::emf {
namespace {

constexpr uint32_t kTaBaseline = 24;
constexpr uint32_t kTaCenter = 6;
constexpr uint32_t kTaRight = 2;
constexpr uint32_t kGmCompatible = 1;

// The average advance of a character, in ems, for when the text is not fitted.
double AverageAdvance(const style::FontChoice &font) {
    double advance = font.generic == "monospace" ? 0.6 : font.generic == "serif" ? 0.5 : 0.55;
    if (font.narrow) advance *= 0.82;
    if (font.bold) advance *= 1.05;
    return advance;
}

}  // namespace

void Player::Text(const style::TextItem &item) {
    if (item.text.empty()) return;
    std::vector<uint16_t> units;
    for (unsigned char byte : item.text) units.push_back(uint16_t(style::Cp1252ToUnicode(byte)));

    SetRop2(item.mix);
    SelectFont(item);
    SetTextColor(item.color);
    SetBkMode(item.opaque, item.background);
    uint32_t align = kTaBaseline;
    if (item.align == style::HAlign::Centre) align |= kTaCenter;
    if (item.align == style::HAlign::Right) align |= kTaRight;
    SetTextAlign(align);

    const DlPoint baseline{item.position.x + item.upDir.x * item.baselineShift,
                           item.position.y + item.upDir.y * item.baselineShift};
    const PointL reference = ToLogical(baseline);
    const double totalAdvance = item.fittedWidth > 0 ? item.fittedWidth
                                                     : item.emSize * AverageAdvance(item.font) * double(units.size());
    const double each = totalAdvance / double(units.size());
    std::vector<int32_t> dx;
    double placed = 0;
    for (size_t i = 0; i < units.size(); ++i) {
        // Whole advances that add up to the total, so rounding does not drift.
        const auto before = std::lround(placed * mapping_.scale);
        placed += each;
        dx.push_back(int32_t(std::lround(placed * mapping_.scale) - before));
    }

    const auto chars = uint32_t(units.size());
    constexpr uint32_t kFixed = 76;
    const uint32_t stringBytes = (chars * 2 + 3) / 4 * 4;
    const auto height = LengthToLogical(item.emSize);
    const auto width = LengthToLogical(totalAdvance);
    const RectL bounds{reference.x - width, reference.y - height, reference.x + width, reference.y + height};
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
