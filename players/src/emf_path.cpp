// Lines, areas and markers: polylines, or paths that are filled and stroked.
// Dashes, hatches and dot shadings are drawn as the lines and dots they
// make, cut to the line or the area here, so that they keep their size on
// every reader and at every scale.
#include <algorithm>
#include <cmath>
#include <limits>

#include "emf_player.h"

namespace qzgdi::emf {
namespace {

bool Fits16(const std::vector<PointL> &points) {
    for (const auto &p : points) {
        if (p.x < std::numeric_limits<int16_t>::min() || p.x > std::numeric_limits<int16_t>::max() ||
            p.y < std::numeric_limits<int16_t>::min() || p.y > std::numeric_limits<int16_t>::max())
            return false;
    }
    return true;
}

void AddPoints(Fields &f, const std::vector<PointL> &points, size_t from, bool small) {
    for (size_t i = from; i < points.size(); ++i) {
        if (small) f.I16(int16_t(points[i].x)).I16(int16_t(points[i].y));
        else f.I32(points[i].x).I32(points[i].y);
    }
}

double SignedArea(const std::vector<PointL> &points) {
    double twice = 0;
    for (size_t i = 0; i < points.size(); ++i) {
        const PointL &a = points[i], &b = points[(i + 1) % points.size()];
        twice += double(a.x) * double(b.y) - double(b.x) * double(a.y);
    }
    return twice / 2;
}

bool Inside(const std::vector<PointL> &polygon, PointL p) {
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
void OrientForEitherRule(std::vector<std::vector<PointL>> &figures) {
    constexpr size_t kMostFigures = 256;
    if (figures.size() < 2 || figures.size() > kMostFigures) return;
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

}  // namespace

void Player::Polyline(const std::vector<PointL> &points) {
    const bool small = Fits16(points);
    Fields f;
    f.Rect(LogicalBounds(points)).U32(uint32_t(points.size()));
    AddPoints(f, points, 0, small);
    writer_.Add(small ? kPolyline16 : kPolyline, f);
}

void Player::PolyPoly(const std::vector<std::vector<PointL>> &figures, bool polygons) {
    // Records of a bounded size, so that no reader meets a huge one.
    constexpr size_t kPointsPerRecord = 1 << 16;
    size_t first = 0;
    while (first < figures.size()) {
        size_t last = first, points = 0;
        while (last < figures.size() && (last == first || points + figures[last].size() <= kPointsPerRecord))
            points += figures[last++].size();
        std::vector<PointL> all;
        all.reserve(points);
        for (size_t i = first; i < last; ++i) all.insert(all.end(), figures[i].begin(), figures[i].end());
        const bool small = Fits16(all);
        Fields f;
        f.Rect(LogicalBounds(all)).U32(uint32_t(last - first)).U32(uint32_t(all.size()));
        for (size_t i = first; i < last; ++i) f.U32(uint32_t(figures[i].size()));
        AddPoints(f, all, 0, small);
        const uint32_t type = polygons ? (small ? kPolyPolygon16 : kPolyPolygon) : (small ? kPolyPolyline16 : kPolyPolyline);
        writer_.Add(type, f);
        first = last;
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
    std::vector<std::vector<PointL>> shapes;
    if (fill.kind == style::FillKind::Hatch) {
        for (const auto &s : style::HatchSegmentsInside(fill.hatch, figures, box)) {
            std::vector<PointL> line{ToLogical(s[0]), ToLogical(s[1])};
            if (line[0].x != line[1].x || line[0].y != line[1].y) shapes.push_back(std::move(line));
        }
        if (shapes.empty()) return;
        SelectBrush(std::nullopt);
        SelectPen(style::Stroke{fill.color, fill.hatch.width, {}});
        PolyPoly(shapes, false);
        return;
    }
    for (const Rect &r : style::PatternRects(fill.pattern, figures, box)) {
        const PointL a = ToLogical({r.x0, r.y0}), b = ToLogical({r.x1, r.y1});
        if (a.x == b.x || a.y == b.y) continue;
        shapes.push_back({{a.x, b.y}, {b.x, b.y}, {b.x, a.y}, {a.x, a.y}});
    }
    if (shapes.empty()) return;
    SelectPen(std::nullopt);
    SelectBrush(fill.color);
    PolyPoly(shapes, true);
}

void Player::Path(const style::PathItem &item) {
    std::vector<std::vector<PointL>> figures;
    std::vector<style::Figure> kept;  // the same figures in device units
    for (const auto &figure : item.figures) {
        auto points = Figure(figure);
        if (points.size() < 2) continue;
        figures.push_back(std::move(points));
        kept.push_back(figure);
    }
    if (figures.empty() || (!item.fill && !item.stroke)) return;
    if (item.fill) OrientForEitherRule(figures);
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
        FillGeometry(*item.fill, kept);
    }
    if (!item.stroke || stroked) return;
    if (dashed) {
        std::vector<std::vector<PointL>> pieces;
        for (const auto &figure : kept)
            for (const auto &piece : style::DashedPieces(figure, item.closed, item.stroke->dashes)) {
                auto points = Figure(piece);
                if (points.size() >= 2) pieces.push_back(std::move(points));
            }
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
        for (const auto &points : figures) Polyline(points);
    }
}

}  // namespace qzgdi::emf
