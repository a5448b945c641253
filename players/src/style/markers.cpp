// Marker symbols as figures about their centre.
#include "zplayers/style.h"

#include <cmath>
#include <numbers>

#include "shared.h"

namespace qzgdi::style {

namespace {

// The corners are evenly spaced from `startAngle`, and the first is not repeated at the end;
// ClosedOutline adds it for strokes.
std::vector<DlPoint> RegularPolygon(double radius, int corners, double startAngle) {
    std::vector<DlPoint> points;
    for (int i = 0; i < corners; ++i) {
        const double t = startAngle + 2 * kPi * i / corners;
        points.push_back({radius * std::cos(t), radius * std::sin(t)});
    }
    return points;
}

// Repeats the first point so that a stroke returns to its start; an empty list stays empty, as it
// has no front to copy.
std::vector<DlPoint> ClosedOutline(std::vector<DlPoint> points) {
    if (!points.empty()) points.push_back(points.front());
    return points;
}

// Lines through the centre at the given angles (degrees), `radius` long each way.
std::vector<std::vector<DlPoint>> Spokes(double radius, std::initializer_list<double> angles) {
    std::vector<std::vector<DlPoint>> lines;
    for (double a : angles) {
        const double t = a * kPi / 180;
        const DlPoint d{radius * std::cos(t), radius * std::sin(t)};
        // Each angle gives a whole diameter, so angles within a half turn suffice: 0 and 90 make a
        // plus with four arms.
        lines.push_back({{-d.x, -d.y}, d});
    }
    return lines;
}

}  // namespace

// ---- markers ----

double DefaultMarkerSize(const Rect &window) { return LargerSide(window) / 64; }

MarkerShape MarkerGeometry(int32_t code, double size) {
    MarkerShape shape;
    // NaN passes the `<= 0` test as false, hence the separate finite check; such sizes give a
    // shape without strokes or fills.
    if (!std::isfinite(size) || size <= 0) return shape;
    const double r = size / 2;
    switch (code) {
    case 1: shape.fills.push_back(RegularPolygon(r / 4, 12, 0)); break;
    case 2: shape.strokes = Spokes(r, {0, 90}); break;
    case 4: shape.strokes.push_back(ClosedOutline(RegularPolygon(r, 24, 0))); break;
    // The longer reach puts the ends on the corners of the size square: for size 10, r is 5 and
    // the ends lie at (±5, ±5).
    case 5: shape.strokes = Spokes(r * std::numbers::sqrt2, {45, 135}); break;
    case -6: shape.fills.push_back({{-r, -r}, {r, -r}, {r, r}, {-r, r}}); break;
    case -7: shape.fills.push_back({{0, r}, {-r, 0}, {0, -r}, {r, 0}}); break;
    case -10: shape.strokes.push_back(ClosedOutline({{-r, -r}, {r, -r}, {r, r}, {-r, r}})); break;
    case -11: shape.strokes.push_back(ClosedOutline({{0, r}, {-r, 0}, {0, -r}, {r, 0}})); break;
    // Here the diagonals keep length r, so all eight ends lie on one circle.
    case -14: shape.strokes = Spokes(r, {0, 45, 90, 135}); break;
    default: shape.strokes = Spokes(r, {90, 30, 150}); break;  // 3, 0 and unknown: six-point star
    }
    return shape;
}

}  // namespace qzgdi::style
