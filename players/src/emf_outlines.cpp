// Text as the outlines of its glyphs, filled as polygons in the text's
// colour: for readers that place or scale text records their own way. Each
// glyph stands where EXTTEXTOUTW's advances put it, under the transform that
// stretches, slants and turns the text records, so the outlines cover what
// GDI draws from the records.
#include <algorithm>
#include <cmath>

#include "emf_player.h"

namespace qzgdi::emf {
namespace {

constexpr uint32_t kAlternate = 1;
constexpr uint32_t kWinding = 2;

// Glyph space (ems, x along the baseline, y up) onto the page.
struct GlyphPlacement {
    DlPoint origin, along, up;
    DlPoint At(DlPoint p) const { return {origin.x + along.x * p.x + up.x * p.y, origin.y + along.y * p.x + up.y * p.y}; }
};

// A cubic curve from `from` as lines whose distance from the curve stays
// within `tolerance` (page units).
void AppendCurve(DlPoint from, DlPoint c1, DlPoint c2, DlPoint to, double tolerance, std::vector<DlPoint> &out) {
    const double bend = std::max(std::hypot(from.x - 2 * c1.x + c2.x, from.y - 2 * c1.y + c2.y),
                                 std::hypot(c1.x - 2 * c2.x + to.x, c1.y - 2 * c2.y + to.y));
    const double wanted = std::ceil(std::sqrt(0.75 * bend / tolerance));
    const int steps = std::isfinite(wanted) ? std::clamp(int(wanted), 1, 64) : 1;
    for (int i = 1; i <= steps; ++i) {
        const double t = double(i) / steps, s = 1 - t;
        const double a = s * s * s, b = 3 * s * s * t, c = 3 * s * t * t, d = t * t * t;
        out.push_back({a * from.x + b * c1.x + c * c2.x + d * to.x, a * from.y + b * c1.y + c * c2.y + d * to.y});
    }
}

}  // namespace

void Player::TextAsOutlines(const style::TextItem &item, double stretch, double naturalEm) {
    if (!(naturalEm > 0) || !std::isfinite(naturalEm)) return;
    // The text records' geometry: an em of emSize, stretched along the
    // baseline, its up leaning by the shear.
    const double along = item.emSize * stretch, em = item.emSize;
    GlyphPlacement place{{item.position.x + item.upDir.x * item.baselineShift,
                          item.position.y + item.upDir.y * item.baselineShift},
                         {item.baseDir.x * along, item.baseDir.y * along},
                         {(item.upDir.x + item.shear * item.baseDir.x) * em, (item.upDir.y + item.shear * item.baseDir.y) * em}};
    const double start = item.align == style::HAlign::Centre ? -naturalEm / 2
                         : item.align == style::HAlign::Right ? -naturalEm
                                                               : 0;
    // Half a logical unit: finer than the metafile's own coordinates.
    const double tolerance = 0.5 / mapping_.scale;
    SetRop2(item.mix);
    SelectPen(std::nullopt);
    if (item.opaque) {
        const DlPoint cell[] = {place.At({start, -item.font.descent}), place.At({start + naturalEm, -item.font.descent}),
                                place.At({start + naturalEm, item.font.ascent}), place.At({start, item.font.ascent})};
        Figures &box = pieces_;
        box.clear();
        AddFigure(cell, box);
        if (!box.empty()) {
            SelectBrush(item.background);
            PolyPoly(box, true);
        }
    }
    Figures &glyphs = figures_;
    glyphs.clear();
    std::vector<DlPoint> figure;
    double x = start;
    for (unsigned char byte : item.text) {
        const DlPoint origin = place.At({x, 0});
        x += style::CharAdvanceEm(item.font, byte);
        glyph_.steps.clear();
        glyph_.points.clear();
        if (!glyphOutlines_(item.font, char32_t(style::Cp1252ToUnicode(byte)), glyph_)) continue;
        const GlyphPlacement at{origin, place.along, place.up};
        size_t next = 0;
        const auto point = [&]() -> DlPoint {
            return next < glyph_.points.size() ? at.At(glyph_.points[next++]) : DlPoint{NAN, NAN};
        };
        const auto finish = [&] {
            if (figure.size() >= 3) AddFigure(figure, glyphs);
            figure.clear();
        };
        for (GlyphOutline::Step step : glyph_.steps) {
            switch (step) {
            case GlyphOutline::Step::Move:
                finish();
                figure.push_back(point());
                break;
            case GlyphOutline::Step::Line: figure.push_back(point()); break;
            case GlyphOutline::Step::Curve: {
                const DlPoint c1 = point(), c2 = point(), to = point();
                if (figure.empty()) figure.push_back(c1);
                AppendCurve(figure.back(), c1, c2, to, tolerance, figure);
                break;
            }
            case GlyphOutline::Step::Close: finish(); break;
            }
        }
        finish();
    }
    if (glyphs.empty()) return;
    SelectBrush(item.color);
    // Glyphs are drawn for the nonzero rule: their contours may overlap,
    // and so may neighbouring glyphs.
    writer_.Add(kSetPolyFillMode, {kWinding});
    PolyPoly(glyphs, true);
    writer_.Add(kSetPolyFillMode, {kAlternate});
}

}  // namespace qzgdi::emf
