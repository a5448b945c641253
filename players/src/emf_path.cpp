// Lines, areas and markers: polylines, or paths that are filled and stroked.
// Dashes, hatches and dot shadings are drawn as the lines and dots they
// make, cut to the line or the area here, so that they keep their size on
// every reader and at every scale.
#include <algorithm>
#include <cmath>
#include <iterator>
#include <limits>

#include "emf_player.h"

namespace qzgdi::emf {
namespace {

// Every point fits the 16-bit records.
bool Fits16(const RectL &bounds) {
    constexpr int32_t lo = std::numeric_limits<int16_t>::min(), hi = std::numeric_limits<int16_t>::max();
    return bounds.left >= lo && bounds.top >= lo && bounds.right <= hi && bounds.bottom <= hi;
}

double SignedArea(std::span<const PointL> points) {
    double twice = 0;
    for (size_t i = 0; i < points.size(); ++i) {
        const PointL &a = points[i], &b = points[(i + 1) % points.size()];
        twice += double(a.x) * double(b.y) - double(b.x) * double(a.y);
    }
    return twice / 2;
}

bool Inside(std::span<const PointL> polygon, PointL p) {
    bool in = false;
    for (size_t i = 0, j = polygon.size() - 1; i < polygon.size(); j = i++) {
        const PointL &a = polygon[i], &b = polygon[j];
        if ((a.y > p.y) != (b.y > p.y) &&
            double(p.x) < double(b.x - a.x) * double(p.y - a.y) / double(b.y - a.y) + double(a.x))
            in = !in;
    }
    return in;
}

// Turns nested figures alternately one way and the other, by how many
// others hold them, so that the nonzero rule fills what the even-odd rule
// does: one reader fills every polygon by the nonzero rule whatever the
// fill mode. (Figures that cross themselves or each other keep the
// difference.)
void OrientForEitherRule(std::vector<PointL> &points, const std::vector<uint32_t> &counts) {
    constexpr size_t kMostFigures = 256;
    if (counts.size() < 2 || counts.size() > kMostFigures) return;
    std::vector<std::span<PointL>> figures;
    for (size_t i = 0, at = 0; i < counts.size(); at += counts[i++]) figures.emplace_back(points.data() + at, counts[i]);
    std::vector<bool> reverse(figures.size());
    for (size_t i = 0; i < figures.size(); ++i) {
        int depth = 0;
        for (size_t j = 0; j < figures.size(); ++j)
            if (j != i && figures[j].size() >= 3 && Inside(figures[j], figures[i][0])) ++depth;
        reverse[i] = (SignedArea(figures[i]) > 0) != (depth % 2 == 0);
    }
    for (size_t i = 0; i < figures.size(); ++i)
        if (reverse[i]) std::reverse(figures[i].begin(), figures[i].end());
}

// At least two finite points: a figure the metafile draws.
bool Drawable(const style::Figure &figure) {
    size_t finite = 0;
    for (const auto &p : figure)
        if (std::isfinite(p.x) && std::isfinite(p.y) && ++finite == 2) return true;
    return false;
}

}  // namespace

void Player::Polyline(std::span<const PointL> points) {
    const RectL bounds = Bounds(points);
    const bool small = Fits16(bounds);
    Cursor f = writer_.Add(small ? kPolyline16 : kPolyline, 16 + 4 + points.size() * (small ? 4 : 8));
    f.Rect(bounds).U32(uint32_t(points.size()));
    PutPoints(f.At(), points, small);
}

void Player::Polygon(std::span<const PointL> points) {
    const RectL bounds = Bounds(points);
    const bool small = Fits16(bounds);
    Cursor f = writer_.Add(small ? kPolygon16 : kPolygon, 16 + 4 + points.size() * (small ? 4 : 8));
    f.Rect(bounds).U32(uint32_t(points.size()));
    PutPoints(f.At(), points, small);
}

void Player::PolyPoly(const Figures &figures, bool polygons) {
    // Records of a bounded size, so that no reader meets a huge one.
    constexpr size_t kPointsPerRecord = 1 << 16;
    const auto &counts = figures.counts;
    size_t first = 0, firstPoint = 0;
    while (first < counts.size()) {
        size_t last = first, points = 0;
        while (last < counts.size() && (last == first || points + counts[last] <= kPointsPerRecord))
            points += counts[last++];
        const std::span<const PointL> all(figures.points.data() + firstPoint, points);
        const RectL bounds = Bounds(all);
        const bool small = Fits16(bounds);
        const uint32_t type = polygons ? (small ? kPolyPolygon16 : kPolyPolygon) : (small ? kPolyPolyline16 : kPolyPolyline);
        Cursor f = writer_.Add(type, 16 + 8 + (last - first) * 4 + points * (small ? 4 : 8));
        f.Rect(bounds).U32(uint32_t(last - first)).U32(uint32_t(points));
        PutPoints(PutU32s(f.At(), std::span(counts.data() + first, last - first)), all, small);
        first = last;
        firstPoint += points;
    }
}

void Player::FillGeometry(const style::Fill &fill, const std::vector<style::Figure> &figures) {
    // Only what the clip shows is made.
    Rect box{INFINITY, INFINITY, -INFINITY, -INFINITY};
    for (const auto &figure : figures)
        for (const auto &p : figure) {
            if (!std::isfinite(p.x) || !std::isfinite(p.y)) continue;
            box = {std::min(box.x0, p.x), std::min(box.y0, p.y), std::max(box.x1, p.x), std::max(box.y1, p.y)};
        }
    box = {std::max(box.x0, clip_.x0), std::max(box.y0, clip_.y0), std::min(box.x1, clip_.x1), std::min(box.y1, clip_.y1)};
    if (!(box.x1 > box.x0) || !(box.y1 > box.y0)) return;
    Figures &shapes = pieces_;
    shapes.clear();
    if (fill.kind == style::FillKind::Hatch && fill.hatch.width < fill.hatch.spacing) {
        // Each line a band cut to the area, so that a wide line ends along
        // the area's outline, not square across it. Outlined with a
        // hairline, so that a band narrower than the pixels of the device
        // that plays it is still a line there. Each angle on its own: bands
        // of two angles overlap, which even-odd would leave out.
        SelectPen(style::Stroke{fill.color, 0, {}});
        SelectBrush(fill.color);
        for (double angle : fill.hatch.angles) {
            style::HatchSet one = fill.hatch;
            one.angles = {angle};
            bandPoints_.clear();
            bandCounts_.clear();
            style::AppendHatchBandsInside(one, figures, box, bandPoints_, bandCounts_, areaScratch_);
            shapes.clear();
            for (size_t i = 0, at = 0; i < bandCounts_.size(); at += bandCounts_[i++])
                AddFigure(std::span<const DlPoint>(bandPoints_.data() + at, bandCounts_[i]), shapes);
            if (shapes.empty()) continue;
            OrientForEitherRule(shapes.points, shapes.counts);
            PolyPoly(shapes, true);
        }
        return;
    }
    if (fill.kind == style::FillKind::Hatch) {
        hatches_.clear();
        style::AppendHatchSegmentsInside(fill.hatch, figures, box, hatches_, areaScratch_);
        for (const auto &s : hatches_) {
            const PointL a = ToLogical(s[0]), b = ToLogical(s[1]);
            if (a.x == b.x && a.y == b.y) continue;
            shapes.points.push_back(a);
            shapes.points.push_back(b);
            shapes.counts.push_back(2);
        }
        if (shapes.empty()) return;
        SelectBrush(std::nullopt);
        SelectPen(style::Stroke{fill.color, fill.hatch.width, {}});
        PolyPoly(shapes, false);
        return;
    }
    if (DrawsDotRows(fill.pattern)) {
        FillDotRows(fill, figures, box);
        return;
    }
    dots_.clear();
    style::AppendPatternRects(fill.pattern, figures, box, dots_, areaScratch_);
    dotRunsAsPolygons_ += dots_.size();
    for (const Rect &r : dots_) {
        const PointL a = ToLogical({r.x0, r.y0}), b = ToLogical({r.x1, r.y1});
        if (a.x == b.x || a.y == b.y) continue;
        shapes.points.insert(shapes.points.end(), {{a.x, b.y}, {b.x, b.y}, {b.x, a.y}, {a.x, a.y}});
        shapes.counts.push_back(4);
    }
    if (shapes.empty()) return;
    SelectPen(std::nullopt);
    SelectBrush(fill.color);
    PolyPoly(shapes, true);
}

void Player::Path(const style::PathItem &item) {
    if (Beneath(item.mix)) return;  // drawn by Begin
    if (!item.fill && !item.stroke) return;
    Figures &figures = figures_;
    figures.clear();
    for (const auto &figure : item.figures) AddFigure(figure, figures);
    if (figures.empty()) return;
    if (item.fill) OrientForEitherRule(figures.points, figures.counts);
    SetRop2(item.mix);
    const bool dashed = item.stroke && !item.stroke->dashes.empty();
    bool stroked = false;
    if (item.fill && item.fill->kind == style::FillKind::Solid) {
        // Polygons rather than paths: every reader tried clips and fills
        // them as GDI does (one reader leaves filled paths unclipped).
        const bool withStroke = item.stroke && item.closed && !dashed;
        SelectPen(withStroke ? item.stroke : std::nullopt);
        SelectBrush(item.fill->color);
        PolyPoly(figures, true);
        stroked = withStroke;
    } else if (item.fill) {
        if (item.fill->opaque) {
            SelectPen(std::nullopt);
            SelectBrush(item.fill->background);
            PolyPoly(figures, true);
        }
        // The shading of the figures drawn (a copy only when some are not).
        if (std::all_of(item.figures.begin(), item.figures.end(), Drawable)) {
            FillGeometry(*item.fill, item.figures);
        } else {
            std::vector<style::Figure> drawn;
            std::copy_if(item.figures.begin(), item.figures.end(), std::back_inserter(drawn), Drawable);
            FillGeometry(*item.fill, drawn);
        }
    }
    if (!item.stroke || stroked) return;
    if (dashed) {
        dashes_.clear();
        for (const auto &figure : item.figures)
            if (Drawable(figure)) style::AppendDashedPieces(figure, item.closed, item.stroke->dashes, dashes_);
        Figures &pieces = pieces_;
        pieces.clear();
        for (size_t i = 0, at = 0; i < dashes_.counts.size(); at += dashes_.counts[i++])
            AddFigure(std::span<const DlPoint>(dashes_.points.data() + at, dashes_.counts[i]), pieces);
        if (pieces.empty()) return;
        SelectBrush(std::nullopt);
        SelectPen(style::Stroke{item.stroke->color, item.stroke->width, {}});
        PolyPoly(pieces, false);
        return;
    }
    SelectPen(item.stroke);
    if (item.closed) {
        SelectBrush(std::nullopt);
        PolyPoly(figures, true);
    } else {
        for (size_t i = 0, at = 0; i < figures.counts.size(); at += figures.counts[i++])
            Polyline(std::span<const PointL>(figures.points.data() + at, figures.counts[i]));
    }
}

}  // namespace qzgdi::emf
