// Arcs and ellipses flattened into polygon points within a tolerance.
#include "zplayers/style.h"

#include <algorithm>
#include <cmath>

#include "shared.h"

namespace qzgdi::style {

// ---- arcs ----

namespace {

constexpr int kMaxArcPoints = 4096;

// Points of a whole turn that keep the chord within `tolerance` of a curve
// whose largest radius is `radius`.
int PointsPerTurn(double radius, double tolerance) {
    if (!(tolerance > 0) || tolerance >= radius) return 8;
    const double step = 2 * std::acos(1 - tolerance / radius);
    const double n = std::ceil(2 * kPi / step);
    return int(std::clamp(n, 8.0, double(kMaxArcPoints)));
}

DlPoint Minus(DlPoint a, DlPoint b) { return {a.x - b.x, a.y - b.y}; }

}  // namespace

std::vector<DlPoint> FlattenEllipse(DlPoint centre, DlPoint a, DlPoint b, double tolerance) {
    std::vector<DlPoint> points;
    if (!Finite(centre) || !Finite(a) || !Finite(b)) return points;
    const double radius = std::max(std::hypot(a.x, a.y), std::hypot(b.x, b.y));
    if (!std::isfinite(radius) || radius <= 0) return points;
    const int n = PointsPerTurn(radius, tolerance);
    points.reserve(size_t(n));
    for (int i = 0; i < n; ++i) {
        const double t = 2 * kPi * i / n;
        points.push_back({centre.x + a.x * std::cos(t) + b.x * std::sin(t),
                          centre.y + a.y * std::cos(t) + b.y * std::sin(t)});
    }
    return points;
}

std::vector<DlPoint> FlattenFullArc(const rec::FullArc &arc, double tolerance) {
    const DlPoint e1{double(arc.box[0]), double(arc.box[1])}, e2{double(arc.box[2]), double(arc.box[3])};
    return FlattenEllipse(arc.centre, Minus(e1, arc.centre), Minus(e2, arc.centre), tolerance);
}

std::vector<DlPoint> FlattenArc(const rec::Arc &arc, double tolerance) {
    std::vector<DlPoint> points;
    const DlPoint c = arc.centre;
    if (!Finite(c) || !Finite(arc.axisEnd1) || !Finite(arc.axisEnd2) || !Finite(arc.start) || !Finite(arc.end))
        return points;
    const DlPoint u = Minus(arc.axisEnd1, c), v = Minus(arc.axisEnd2, c);
    const double radius = std::max(std::hypot(u.x, u.y), std::hypot(v.x, v.y));
    if (!std::isfinite(radius) || radius <= 0) return points;

    // The parameter t of a vector w = u cos t + v sin t (solved in the axes'
    // own coordinates; axes without area fall back to the plain angle).
    const double det = u.x * v.y - u.y * v.x;
    const bool flat = !(std::fabs(det) > 1e-12 * std::hypot(u.x, u.y) * std::hypot(v.x, v.y));
    const auto parameter = [&](DlPoint w) {
        if (flat) return std::atan2(w.y, w.x);
        const double alpha = (w.x * v.y - w.y * v.x) / det;
        const double beta = (u.x * w.y - u.y * w.x) / det;
        return alpha == 0 && beta == 0 ? 0.0 : std::atan2(beta, alpha);
    };
    const double t0 = parameter(arc.start);
    double sweep = parameter(arc.end) - t0;
    if (!std::isfinite(sweep)) return points;
    if (sweep <= 1e-12) sweep += 2 * kPi;
    if (sweep <= 1e-12) sweep = 2 * kPi;

    const int perTurn = PointsPerTurn(radius, tolerance);
    const int segments = std::clamp(int(std::ceil(sweep / (2 * kPi) * perTurn)), 1, kMaxArcPoints);
    points.reserve(size_t(segments) + 1);
    for (int i = 0; i <= segments; ++i) {
        const double t = t0 + sweep * i / segments;
        points.push_back({c.x + u.x * std::cos(t) + v.x * std::sin(t), c.y + u.y * std::cos(t) + v.y * std::sin(t)});
    }
    return points;
}

}  // namespace qzgdi::style
