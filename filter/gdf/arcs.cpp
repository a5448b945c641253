// Arcs: the arc parameters, full arcs and the arc through three points.
#include <cmath>
#include <cstring>

#include "gdf/gdf.h"
#include "setup/SetupBlock.h"

namespace zared {

namespace {

constexpr double kDegreesPerRadian = 57.295827908797776;  // 360 / 6.28318
constexpr double kSingularTolerance = 0.00001;
constexpr double kSmallAngle = 0.0001;
constexpr double kLargestCentre = 50000.0;

DrawingDevice DeviceOf(const GdfContext *context) { return context->setup->device; }

// A box slot holds a 16-bit integer: truncated toward zero, clamped, and 0
// for a value that is not a number.
int16_t ToBoxInteger(double value) {
    if (std::isnan(value)) return 0;
    const double whole = std::trunc(value);
    if (whole <= -32768.0) return INT16_MIN;
    if (whole >= 32767.0) return INT16_MAX;
    return int16_t(whole);
}

bool WithinTolerance(double a, double b, double tolerance) {
    const double difference = a - b;
    return -tolerance <= difference && difference <= tolerance;
}

void DrawThreePointPolyline(GdfContext *context, DlPoint p1, DlPoint p2, DlPoint p3) {
    const DlPoint corners[3] = {p1, p2, p3};
    DlPolyline(DeviceOf(context), 3, corners);
}

// The centre, in circle space, of the circle through (0, 0), w2 and w3;
// false when the three points lie on a line.
bool CircleCentre(DlPoint w2, DlPoint w3, DlPoint *centre) {
    const double e = 2.0 * (w2.y * w3.x - w2.x * w3.y);
    if (WithinTolerance(e, 0.0, kSingularTolerance)) return false;
    const double g = -(w2.x * w2.x + w2.y * w2.y);
    const double h = -(w3.x * w3.x + w3.y * w3.y);
    centre->x = (w3.y * g - w2.y * h) / e;
    centre->y = (w2.x * h - w3.x * g) / e;
    return true;
}

double AngleAbout(DlPoint centre, DlPoint w) {
    double degrees = std::atan2(w.y - centre.y, w.x - centre.x) * kDegreesPerRadian;
    if (degrees < 0.0) degrees += 360.0;
    return degrees;
}

struct ArcAngles {
    double start, middle, end;
};

ArcAngles AnglesOf(DlPoint centre, DlPoint w1, DlPoint w2, DlPoint w3) {
    ArcAngles angles{AngleAbout(centre, w1), AngleAbout(centre, w2), AngleAbout(centre, w3)};
    if (angles.start <= kSmallAngle) angles.start += 360.0;
    if (angles.end <= kSmallAngle) angles.end += 360.0;
    return angles;
}

// -1 when the middle point is met first turning clockwise from the start.
int DirectionOf(const ArcAngles &a) {
    const bool clockwise = (a.end < a.middle && a.middle < a.start) || (a.middle < a.start && a.start < a.end) ||
                           (a.start < a.end && a.end < a.middle);
    return clockwise ? -1 : 1;
}

// The ellipse's scale through p1, signed like d.
double ArcRadius(const double params[4], double d, DlPoint p1, DlPoint centre) {
    const double p = params[0], q = params[1], r = params[2], s = params[3];
    const double dx = p1.x - centre.x;
    const double dy = p1.y - centre.y;
    return std::sqrt(dx * dx * (q * q + s * s) - 2.0 * dx * dy * (q * r + s * p) + dy * dy * (r * r + p * p)) / d;
}

// Written so that a value that is not a number fails the test.
bool WithinPictureRange(const double window[4], DlPoint end) {
    return end.x - window[0] <= 2.0 * (window[2] - window[0]) && end.y - window[1] <= 2.0 * (window[3] - window[1]);
}

}  // namespace

void SetArcParameters(GdfContext *context, const uint8_t *data) {
    double values[4] = {};
    context->decodeValues(4, data, values);
    const double p = values[0], q = values[1], r = values[2], s = values[3];
    // The parameters are two axis vectors: only the linear part of the model
    // transform applies to them, never its translation.
    const double(&m)[3][3] = context->modelTransform;
    context->arcParams[0] = p * m[0][0] + s * m[1][0];  // P'
    context->arcParams[3] = p * m[0][1] + s * m[1][1];  // S'
    context->arcParams[2] = r * m[0][0] + q * m[1][0];  // R'
    context->arcParams[1] = r * m[0][1] + q * m[1][1];  // Q'
}

void FullArc(GdfContext *context, const uint8_t *data, uint8_t code) {
    const uint8_t *multiplierBytes = data;
    if (code == zared::order::kFullArcAtGiven) {
        SetCurrentPosition(context, data);
        multiplierBytes = data + 2 * context->coordSize;
    }
    OpenPendingArea(context);

    const double multiplier = multiplierBytes[0] + multiplierBytes[1] / 256.0;
    const double *params = context->arcParams;
    const DlPoint centre = context->currentPosition;
    const double ends[4] = {
        multiplier * params[0] + centre.x,  // first axis end
        multiplier * params[3] + centre.y,
        multiplier * params[2] + centre.x,  // second axis end
        multiplier * params[1] + centre.y,
    };
    DlCoord box[4];
    std::memset(box, 0, sizeof box);
    for (int i = 0; i < 4; ++i) box[i].integer = ToBoxInteger(ends[i]);
    DlFullArc(DeviceOf(context), &context->currentPosition, box);
}

void ArcAtGivenPosition(GdfContext *context, const uint8_t *data) {
    CloseFigure(context);
    OpenPendingArea(context);
    DlPoint *pts = context->points;
    context->decodePoints(3, data, pts);
    TransformPoints(context, 3, pts);
    const DlPoint p1 = pts[0], p2 = pts[1], p3 = pts[2];
    context->currentPosition = p3;
    ThreePointArc(context, p1, p2, p3);
}

void ArcAtCurrentPosition(GdfContext *context, const uint8_t *data) {
    DlPoint *pts = context->points;
    context->decodePoints(2, data, pts);
    TransformPoints(context, 2, pts);
    const DlPoint middle = pts[0], end = pts[1];
    ThreePointArc(context, context->currentPosition, middle, end);
    context->currentPosition = end;
}

void ThreePointArc(GdfContext *context, DlPoint p1, DlPoint p2, DlPoint p3) {
    const double *params = context->arcParams;
    const double p = params[0], q = params[1], r = params[2], s = params[3];

    const double d = p * q - r * s;
    if (std::fabs(d) < kSingularTolerance) return DrawThreePointPolyline(context, p1, p2, p3);

    // Circle space: relative to p1, through the inverse of the parameter
    // map, scaled by d.
    const DlPoint w1{0.0, 0.0};
    const DlPoint w2{q * (p2.x - p1.x) - r * (p2.y - p1.y), p * (p2.y - p1.y) - s * (p2.x - p1.x)};
    const DlPoint w3{q * (p3.x - p1.x) - r * (p3.y - p1.y), p * (p3.y - p1.y) - s * (p3.x - p1.x)};
    DlPoint circleCentre{};
    if (!CircleCentre(w2, w3, &circleCentre)) return DrawThreePointPolyline(context, p1, p2, p3);

    const DlPoint centre{p1.x + (p * circleCentre.x + r * circleCentre.y) / d,
                         p1.y + (s * circleCentre.x + q * circleCentre.y) / d};
    const ArcAngles angles = AnglesOf(circleCentre, w1, w2, w3);
    const int direction = DirectionOf(angles);
    if (std::fabs(angles.start - angles.end) < 1.0) return DrawThreePointPolyline(context, p1, p2, p3);
    if (std::fabs(centre.x) >= kLargestCentre || std::fabs(centre.y) >= kLargestCentre)
        return DrawThreePointPolyline(context, p1, p2, p3);

    const double rho = ArcRadius(params, d, p1, centre);
    DlPoint end1{centre.x + p * rho, centre.y + s * rho};
    DlPoint end2{centre.x + r * rho, centre.y + q * rho};
    // Exchanging the axis ends reverses the sense in which the arc runs.
    if (direction == -1) {
        const DlPoint swapped = end1;
        end1 = end2;
        end2 = swapped;
    }
    if (!WithinPictureRange(context->window, end1) || !WithinPictureRange(context->window, end2))
        return DrawThreePointPolyline(context, p1, p2, p3);

    const double axisEnds[4] = {end1.x, end1.y, end2.x, end2.y};
    const double vectors[4] = {p1.x - centre.x, p1.y - centre.y, p3.x - centre.x, p3.y - centre.y};
    DlArc(DeviceOf(context), &centre, axisEnds, vectors);
}

}  // namespace zared
