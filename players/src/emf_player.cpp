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
constexpr double kLogicalLimit = 1 << 28; // far beyond any page, well inside 32 bits
constexpr uint32_t kAlternate = 1;
constexpr uint32_t kTransparent = 1;
// Images drawn smaller than they are keep whole pixels, as in the other
// outputs (the default mode would AND them together). The mitre limit is
// left at its default, 10, the SVG and Cairo default too.
constexpr uint32_t kColorOnColor = 3;


// Hundredths of a millimetre.
int32_t Hundredths(int32_t dots) { return std::max(1, int32_t(std::lround(dots * 2540.0 / kDotsPerInch))); }

}  // namespace

PointL Player::ToLogical(DlPoint p) const {
    const DlPoint page = mapping_.ToPage(p);
    const auto clamp = [](double v) {
        if (!std::isfinite(v)) return 0;
        return int32_t(std::lround(std::clamp(v, -kLogicalLimit, kLogicalLimit)));
    };
    return {clamp(page.x), clamp(page.y)};
}

int32_t Player::LengthToLogical(double deviceLength) const {
    const double v = deviceLength * mapping_.scale;
    if (!std::isfinite(v)) return 1;
    return int32_t(std::lround(std::clamp(v, 0.0, kLogicalLimit)));
}

RectL Player::LogicalBounds(const std::vector<PointL> &points) const {
    if (points.empty()) return {};
    RectL r{points[0].x, points[0].y, points[0].x, points[0].y};
    for (const auto &p : points) {
        r.left = std::min(r.left, p.x);
        r.top = std::min(r.top, p.y);
        r.right = std::max(r.right, p.x);
        r.bottom = std::max(r.bottom, p.y);
    }
    return r;
}

std::vector<PointL> Player::Figure(const style::Figure &figure) const {
    std::vector<PointL> points;
    points.reserve(figure.size());
    for (const auto &p : figure) {
        if (!std::isfinite(p.x) || !std::isfinite(p.y)) continue;
        points.push_back(ToLogical(p));
    }
    return points;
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

    writer_.Add(kSetPolyFillMode, Fields().U32(kAlternate));
    writer_.Add(kSetBkMode, Fields().U32(kTransparent));
    writer_.Add(kSetStretchBltMode, Fields().U32(kColorOnColor));
    clip_ = frame.window;

    // The page itself, in the look's page colour.
    SelectPen(std::nullopt);
    SelectBrush(pageColor_.value_or(frame.background));
    const std::vector<PointL> corners{{0, 0}, {page_.x, 0}, {page_.x, page_.y}, {0, page_.y}};
    Fields polygon;
    polygon.Rect(LogicalBounds(corners)).U32(4);
    for (const auto &p : corners) polygon.I16(int16_t(p.x)).I16(int16_t(p.y));
    writer_.Add(kPolygon16, polygon);
    SelectBrush(std::nullopt);
    dc_ = DcState{};
    dc_.pen = dc_.brush = "stock";
    dc_.bkMode = kTransparent;
    writer_.Add(kSaveDc);
}

void Player::Clip(const Rect &clip) {
    // Back to the state saved in Begin, then the new clip on top of it.
    ReleaseObjects();
    writer_.Add(kRestoreDc, Fields().I32(-1));
    writer_.Add(kSaveDc);
    dc_ = DcState{};
    dc_.pen = dc_.brush = "stock";
    dc_.bkMode = kTransparent;
    clip_ = clip;
    const PointL a = ToLogical({clip.x0, clip.y0});
    const PointL b = ToLogical({clip.x1, clip.y1});
    writer_.Add(kIntersectClipRect, Fields().Rect({std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x),
                                                   std::max(a.y, b.y)}));
}

void Player::End() {
    ReleaseObjects();
    writer_.Add(kRestoreDc, Fields().I32(-1));
    HeaderInfo header;
    header.bounds = {0, 0, page_.x - 1, page_.y - 1};
    header.frame = {0, 0, Hundredths(page_.x) - 1, Hundredths(page_.y) - 1};
    header.devicePixels = kDevicePixels;
    header.deviceMillimeters = kDeviceMillimeters;
    bytes_ = writer_.Finish(header);
}

void Player::SetRop2(style::Mix mix) {
    // Binary raster operations: copy, merge (OR), XOR. Underpaint has no
    // counterpart and is drawn as overpaint; so is OR on paper, where OR with
    // the white page would hide everything.
    uint32_t rop = 13;
    if (mix == style::Mix::Or && frame_.look == style::Look::Screen) rop = 15;
    if (mix == style::Mix::Xor) rop = 7;
    if (dc_.rop2 == rop) return;
    writer_.Add(kSetRop2, Fields().U32(rop));
    dc_.rop2 = rop;
}

void Player::SetBkMode(bool opaque, style::Color background) {
    const uint32_t mode = opaque ? 2 : kTransparent;
    if (dc_.bkMode != mode) {
        writer_.Add(kSetBkMode, Fields().U32(mode));
        dc_.bkMode = mode;
    }
    if (opaque && dc_.bkColor != ColorRef(background)) {
        writer_.Add(kSetBkColor, Fields().U32(ColorRef(background)));
        dc_.bkColor = ColorRef(background);
    }
}

void Player::SetTextColor(style::Color color) {
    if (dc_.textColor == ColorRef(color)) return;
    writer_.Add(kSetTextColor, Fields().U32(ColorRef(color)));
    dc_.textColor = ColorRef(color);
}

void Player::SetTextAlign(uint32_t align) {
    if (dc_.textAlign == align) return;
    writer_.Add(kSetTextAlign, Fields().U32(align));
    dc_.textAlign = align;
}

}  // namespace qzgdi::emf
