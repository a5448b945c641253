// Lines, areas and markers: polylines, or paths that are filled and stroked.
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

}  // namespace

void Player::Polyline(const std::vector<PointL> &points) {
    const bool small = Fits16(points);
    Fields f;
    f.Rect(LogicalBounds(points)).U32(uint32_t(points.size()));
    AddPoints(f, points, 0, small);
    writer_.Add(small ? kPolyline16 : kPolyline, f);
}

void Player::PathFigures(const std::vector<std::vector<PointL>> &figures) {
    writer_.Add(kBeginPath);
    for (const auto &points : figures) {
        writer_.Add(kMoveToEx, Fields().I32(points[0].x).I32(points[0].y));
        std::vector<PointL> rest(points.begin() + 1, points.end());
        const bool small = Fits16(rest);
        Fields f;
        f.Rect(LogicalBounds(rest)).U32(uint32_t(rest.size()));
        AddPoints(f, rest, 0, small);
        writer_.Add(small ? kPolylineTo16 : kPolylineTo, f);
        writer_.Add(kCloseFigure);
    }
    writer_.Add(kEndPath);
}

void Player::Path(const style::PathItem &item) {
    std::vector<std::vector<PointL>> figures;
    std::vector<PointL> all;
    for (const auto &figure : item.figures) {
        auto points = Figure(figure);
        if (points.size() < 2) continue;
        all.insert(all.end(), points.begin(), points.end());
        figures.push_back(std::move(points));
    }
    if (figures.empty() || (!item.fill && !item.stroke)) return;
    SetRop2(item.mix);
    const RectL bounds = LogicalBounds(all);
    bool stroked = false;
    if (item.fill) {
        SetBkMode(item.fill->opaque, item.fill->background);
        const bool withStroke = item.stroke && item.closed;
        SelectPen(withStroke ? item.stroke : std::nullopt);
        SelectBrush(item.fill);
        PathFigures(figures);
        writer_.Add(withStroke ? kStrokeAndFillPath : kFillPath, Fields().Rect(bounds));
        stroked = withStroke;
    }
    if (item.stroke && !stroked) {
        SelectPen(item.stroke);
        if (item.closed) {
            SelectBrush(std::nullopt);
            PathFigures(figures);
            writer_.Add(kStrokePath, Fields().Rect(bounds));
        } else {
            for (const auto &points : figures) Polyline(points);
        }
    }
}

}  // namespace qzgdi::emf
