// Page set-up, clipping and the end of the metafile.
#include <algorithm>
#include <cmath>

#include "emf_player.h"

namespace qzgdi::emf {
namespace {

// The reference device is a 1200 dpi page, as a printer's would be; logical
// units are its pixels (the default mapping), so every reader scales
// coordinates, pen widths and font sizes alike. The device is 10 inches
// square: 254 mm is a whole number of millimetres and of pixels, so readers
// that map through the header's pixel and millimetre sizes (GDI does) get
// 1200 dpi exactly.
constexpr double kDotsPerInch = 1200;
constexpr double kPageLongSide = 5 * kDotsPerInch;
constexpr PointL kDevicePixels{12000, 12000};
constexpr PointL kDeviceMillimeters{254, 254};
constexpr uint32_t kAlternate = 1;
constexpr uint32_t kTransparent = 1;
// Images drawn smaller than they are keep whole pixels, as in the other
// outputs (the default mode would AND them together). The mitre limit is
// left at its default, 10, the SVG and Cairo default too.
constexpr uint32_t kColorOnColor = 3;


// Hundredths of a millimetre.
int32_t Hundredths(int32_t dots) { return std::max(1, int32_t(std::lround(dots * 2540.0 / kDotsPerInch))); }

}  // namespace

int32_t Player::LengthToLogical(double deviceLength) const {
    const double v = deviceLength * mapping_.scale;
    if (!std::isfinite(v)) return 1;
    return int32_t(std::lround(std::clamp(v, 0.0, kLogicalLimit)));
}

void Player::Figures::EndFigure(size_t from, size_t least) {
    if (points.size() - from < least) points.resize(from);
    else counts.push_back(uint32_t(points.size() - from));
}

void Player::AddFigure(std::span<const DlPoint> figure, Figures &out) const {
    const size_t from = out.points.size();
    for (const auto &p : figure) {
        if (!std::isfinite(p.x) || !std::isfinite(p.y)) continue;
        out.points.push_back(ToLogical(p));
    }
    out.EndFigure(from, 2);
}

void Player::ResetDc() {
    dc_ = DcState{};
    dc_.pen.kind = dc_.brush.kind = ObjectKey::Kind::Stock;
    dc_.bkMode = kTransparent;
}

PointL Player::PageFor(const Rect &window) {
    const double width = window.x1 - window.x0;
    const double height = window.y1 - window.y0;
    const double longer = std::max(width, height);
    return {std::max(1, int32_t(std::lround(kPageLongSide * width / longer))),
            std::max(1, int32_t(std::lround(kPageLongSide * height / longer)))};
}

void Player::Begin(const style::PictureFrame &frame) {
    frame_ = frame;
    page_ = PageFor(frame.window);
    mapping_ = style::MapWindowToPage(frame.window, page_.x, page_.y);

    writer_.Add(kSetPolyFillMode, {kAlternate});
    writer_.Add(kSetBkMode, {kTransparent});
    writer_.Add(kSetStretchBltMode, {kColorOnColor});
    clip_ = frame.window;

    // The page itself, in the look's page colour.
    SelectPen(std::nullopt);
    SelectBrush(pageColor_.value_or(frame.background));
    const PointL corners[] = {{0, 0}, {page_.x, 0}, {page_.x, page_.y}, {0, page_.y}};
    Cursor polygon = writer_.Add(kPolygon16, 16 + 4 + 4 * 4);
    polygon.Rect({0, 0, page_.x, page_.y}).U32(4);
    for (const auto &p : corners) polygon.I16(int16_t(p.x)).I16(int16_t(p.y));
    SelectBrush(std::nullopt);
    ResetDc();
    writer_.Add(kSaveDc);

    // What is underpainted lies beneath everything drawn before it.
    const std::vector<Underpainted> beneath = std::move(beneath_);
    beneath_.clear();
    for (auto it = beneath.rbegin(); it != beneath.rend(); ++it) {
        Clip(it->clip);
        std::visit([this](const auto &item) { Draw(item); }, it->item);
    }
}

void Player::Clip(const Rect &clip) {
    // Back to the state saved in Begin, then the new clip on top of it.
    ReleaseObjects();
    writer_.Add(kRestoreDc, {uint32_t(-1)});
    writer_.Add(kSaveDc);
    ResetDc();
    clip_ = clip;
    const PointL a = ToLogical({clip.x0, clip.y0});
    const PointL b = ToLogical({clip.x1, clip.y1});
    writer_.Add(kIntersectClipRect, 16).Rect({std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x),
                                              std::max(a.y, b.y)});
}

void Player::End() {
    ReleaseObjects(true);
    writer_.Add(kRestoreDc, {uint32_t(-1)});
    HeaderInfo header;
    header.bounds = {0, 0, page_.x - 1, page_.y - 1};
    header.frame = {0, 0, Hundredths(page_.x) - 1, Hundredths(page_.y) - 1};
    header.devicePixels = kDevicePixels;
    header.deviceMillimeters = kDeviceMillimeters;
    finished_ = writer_.Finish(header);
}

void Player::SetRop2(style::Mix mix) {
    // Binary raster operations: copy, merge (OR), XOR. Underpaint has no
    // counterpart: it is drawn beneath (DrawBeneath), as overpaint; so is OR
    // on paper, where OR with the white page would hide everything.
    uint32_t rop = 13;
    if (mix == style::Mix::Or && frame_.look == style::Look::Screen) rop = 15;
    if (mix == style::Mix::Xor) rop = 7;
    if (dc_.rop2 == rop) return;
    writer_.Add(kSetRop2, {rop});
    dc_.rop2 = rop;
}

void Player::SetBkMode(bool opaque, style::Color background) {
    const uint32_t mode = opaque ? 2 : kTransparent;
    if (dc_.bkMode != mode) {
        writer_.Add(kSetBkMode, {mode});
        dc_.bkMode = mode;
    }
    if (opaque && dc_.bkColor != ColorRef(background)) {
        writer_.Add(kSetBkColor, {ColorRef(background)});
        dc_.bkColor = ColorRef(background);
    }
}

void Player::SetTextColor(style::Color color) {
    if (dc_.textColor == ColorRef(color)) return;
    writer_.Add(kSetTextColor, {ColorRef(color)});
    dc_.textColor = ColorRef(color);
}

void Player::SetTextAlign(uint32_t align) {
    if (dc_.textAlign == align) return;
    writer_.Add(kSetTextAlign, {align});
    dc_.textAlign = align;
}

}  // namespace qzgdi::emf
