// Lines, markers and the current position.
#include "gdf/gdf.h"
#include "setup/SetupBlock.h"

namespace zared {

// Turns the coordinate bytes of line and marker orders into device points, passes them to the
// device as polylines or polymarkers and moves the current position to the last point. Given
// coordinates are decoded into the shared array context->points and then transformed, so
// currentPosition stays in device units and a later order can start from it directly. Because each
// order overwrites context->points, only currentPosition carries over from one order to the next.
static DrawingDevice Device(GdfContext *context) { return context->setup->device; }

// Polylines reach the device inside an area, or outside one while the line
// type is visible.
static bool LinesHandedOn(const GdfContext *context) { return context->inArea != 0 || context->drawLines != 0; }

// Order data is at most 255 bytes; every count below then fits the 128 points.
static int ClampLength(int length) {
    // A negative length counts as no data, so the point counts derived from it cannot go negative.
    if (length < 0) return 0;
    return length < kOrderBufferSize ? length : kOrderBufferSize - 1;
}

// Whole points in `length` bytes of coordinates.
static int PointCount(const GdfContext *context, int length) { return length / context->coordSize / 2; }

void CloseFigure(GdfContext *context) {
    if (context->inArea != 0) DlCloseFigure(Device(context));
}

// Clearing areaPending makes further calls do nothing. Line orders call this before LinesHandedOn,
// since setting inArea lets their polyline through even when drawLines is 0.
void OpenPendingArea(GdfContext *context) {
    if (context->areaPending == 0) return;
    DlBeginArea(Device(context));
    context->inArea = 1;
    context->areaPending = 0;
}

// The point is decoded into a local, leaving context->points untouched. No length is passed in, so
// data must hold a whole point of 2 * coordSize bytes.
void SetCurrentPosition(GdfContext *context, const uint8_t *data) {
    DlPoint point{};
    context->decodePoints(1, data, &point);
    TransformPoints(context, 1, &point);
    context->currentPosition = point;
}

void LineAtGivenPosition(GdfContext *context, const uint8_t *data, int length) {
    CloseFigure(context);
    OpenPendingArea(context);
    // Leftover bytes are dropped: with coordSize 2, 14 bytes give 14 / 2 / 2 = 3 points.
    const int n = PointCount(context, ClampLength(length));
    DlPoint *points = context->points;
    context->decodePoints(n, data, points);
    TransformPoints(context, n, points);
    // A single point draws nothing, yet it still becomes the current position below.
    if (LinesHandedOn(context) && n >= 2) DlPolyline(Device(context), int16_t(n), points);
    if (n >= 1) context->currentPosition = points[n - 1];
}

// Continues from the current position, so unlike the given-position form it does not close the
// figure first.
void LineAtCurrentPosition(GdfContext *context, const uint8_t *data, int length) {
    OpenPendingArea(context);
    const int n = PointCount(context, ClampLength(length));
    DlPoint *points = context->points;
    points[0] = context->currentPosition;
    context->decodePoints(n, data, points + 1);
    // points[0] is in device units already; transforming it again would displace the start of the
    // line.
    TransformPoints(context, n, points + 1);
    if (LinesHandedOn(context)) DlPolyline(Device(context), int16_t(n + 1), points);
    context->currentPosition = points[n];
}

void RelativeLineAtGivenPosition(GdfContext *context, const uint8_t *data, int length) {
    CloseFigure(context);
    OpenPendingArea(context);
    length = ClampLength(length);
    const int pointBytes = 2 * context->coordSize;
    // Without a whole starting point nothing is drawn and the current position stays.
    if (length < pointBytes) return;
    // The first point takes pointBytes and each further one two bytes: with coordSize 2, 10 bytes
    // give (10 - 4) / 2 + 1 = 4 points.
    const int count = (length - pointBytes) / 2 + 1;
    DlPoint *points = context->points;
    context->decodePoints(1, data, points);
    const uint8_t *offsets = data + pointBytes;
    // The offsets add up in picture units.
    for (int j = 1; j < count; ++j, offsets += 2) {
        // Offsets are signed bytes: 0xFF moves by -1, and the range is -128 to 127.
        points[j].x = points[j - 1].x + int8_t(offsets[0]);
        points[j].y = points[j - 1].y + int8_t(offsets[1]);
    }
    TransformPoints(context, count, points);
    if (LinesHandedOn(context) && count >= 2) DlPolyline(Device(context), int16_t(count), points);
    context->currentPosition = points[count - 1];
}

void RelativeLineAtCurrentPosition(GdfContext *context, const uint8_t *data, int length) {
    // The extra point is the current position. The longest order, 255 bytes, gives 255 / 2 + 1 =
    // 128 points and fills the array exactly.
    const int count = ClampLength(length) / 2 + 1;
    const double(&m)[3][3] = context->modelTransform;
    DlPoint *points = context->points;
    points[0] = context->currentPosition;
    // The current position is in device units already: each offset goes
    // through the linear part of the model transform alone, its two
    // products added together before they are added to the position.
    const uint8_t *offsets = data;
    for (int j = 1; j < count; ++j, offsets += 2) {
        const double dx = int8_t(offsets[0]);
        const double dy = int8_t(offsets[1]);
        // With m[0][0] and m[1][1] at 2 and the other two factors at 0, the offset bytes 03 FF
        // move the point by 6 and -2.
        points[j].x = points[j - 1].x + (dx * m[0][0] + dy * m[1][0]);
        points[j].y = points[j - 1].y + (dx * m[0][1] + dy * m[1][1]);
    }
    if (LinesHandedOn(context)) DlPolyline(Device(context), int16_t(count), points);
    context->currentPosition = points[count - 1];
}

void MarkerAtGivenPosition(GdfContext *context, const uint8_t *data, int length) {
    const int n = PointCount(context, ClampLength(length));
    DlPoint *points = context->points;
    context->decodePoints(n, data, points);
    TransformPoints(context, n, points);
    // Markers reach the device whatever inArea and drawLines say.
    DlPolymarker(Device(context), int16_t(n), points);
    if (n >= 1) context->currentPosition = points[n - 1];
}

void MarkerAtCurrentPosition(GdfContext *context, const uint8_t *data, int length) {
    const int n = PointCount(context, ClampLength(length));
    DlPoint *points = context->points;
    points[0] = context->currentPosition;
    context->decodePoints(n, data, points + 1);
    TransformPoints(context, n, points + 1);
    DlPolymarker(Device(context), int16_t(n + 1), points);
    // With n at 0 this is points[0], so the position does not change.
    context->currentPosition = points[n];
}

}  // namespace zared
