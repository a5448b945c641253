// Fill styles: dot shadings and hatches, and their geometry inside an area.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "zrecording/recording.h"

namespace qzgdi::style {

// ---- fills ----

enum class FillKind { Solid, Pattern, Hatch, Empty };
FillKind FillKindFromCode(int32_t style);  // 1 solid, 2 pattern, 3 hatch, 4 empty; others solid

// A dot shading as an 8 x 8 cell: bit (7 - x) of rows[y] set means the dot at
// column x, row y (row 0 at the top of the cell) is drawn in the fill colour.
// `cellSize` is the side of the whole cell in device units. Cells are laid
// from the device origin so that neighbouring areas line up.
struct PatternCell {
    std::array<uint8_t, 8> rows{};
    double cellSize = 1;
    bool IsSet(int x, int y) const { return (rows[size_t(y & 7)] >> (7 - (x & 7))) & 1; }
};
// Pattern index 7 (densest) to 1 (lightest); others give index 1's cell.
PatternCell DotPattern(int32_t index, const Rect &window);

// Families of parallel lines. Angles in degrees, counter-clockwise from the
// x axis (y up); spacing between lines and their width in device units.
struct HatchSet {
    std::vector<double> angles;
    double spacing = 1;
    double width = 0;
};
// Hatch index 1 horizontal, 2 vertical, 3 and -13 rising diagonal, 4 and -14
// falling diagonal (-13, -14 wider apart and heavier), 5 grid, 6 diagonal grid;
// others horizontal.
HatchSet HatchLines(int32_t index, const Rect &window);

// The hatch lines crossing `bounds`, as segments (pairs of points), laid
// from the device origin. At most `maxLines` lines per angle.
std::vector<std::array<DlPoint, 2>> HatchSegments(const HatchSet &hatch, const Rect &bounds,
                                                         size_t maxLines = 4096);

// What the area geometry below keeps from call to call, so that a player
// drawing many areas makes no allocation per area: the sides of the figures
// and the crossings of one line. Owned by the caller, reused as it likes.
struct AreaScratch {
    struct Side {
        DlPoint a, b;
        double low = 0, high = 0;  // the side's lowest and highest y
    };
    std::vector<Side> sides;
    std::vector<uint32_t> byHigh, active, entering, merged;
    std::vector<double> crossings;
    std::vector<std::array<DlPoint, 2>> lines;
};

// The parts of the hatch lines within `bounds` that lie inside the area of
// the closed `figures` (even-odd rule): the hatch drawn as plain lines, for
// outputs whose own hatch brushes do not scale with the picture.
std::vector<std::array<DlPoint, 2>> HatchSegmentsInside(const HatchSet &hatch, const std::vector<std::vector<DlPoint>> &figures,
                                                        const Rect &bounds, size_t maxLines = 4096);
// The same, appended to `out`.
void AppendHatchSegmentsInside(const HatchSet &hatch, const std::vector<std::vector<DlPoint>> &figures, const Rect &bounds,
                               std::vector<std::array<DlPoint, 2>> &out, AreaScratch &scratch, size_t maxLines = 4096);

// The same parts of the area as bands of the lines' width: each band, the
// closed `figures` cut to the strip a hatch line covers, appended to
// `points` as figures of `counts` points (filled even-odd, band by band, they
// are the hatch with its lines cut along the area's outline). The strips of
// one angle do not overlap while the width is less than the spacing.
void AppendHatchBandsInside(const HatchSet &hatch, const std::vector<std::vector<DlPoint>> &figures, const Rect &bounds,
                            std::vector<DlPoint> &points, std::vector<uint32_t> &counts, AreaScratch &scratch,
                            size_t maxLines = 4096);

// The dots of a shading inside the area of the closed `figures` (even-odd
// rule) and within `bounds`, as rectangles: runs of neighbouring dots of a
// row joined, each run cut to where the row's centre line lies inside the
// area. Cells laid from the device origin, as PatternCell says. At most
// `maxRects` rectangles; none when there would be more.
std::vector<Rect> PatternRects(const PatternCell &cell, const std::vector<std::vector<DlPoint>> &figures,
                               const Rect &bounds, size_t maxRects = 200000);
// The same, appended to `out` (nothing appended when there would be more).
void AppendPatternRects(const PatternCell &cell, const std::vector<std::vector<DlPoint>> &figures, const Rect &bounds,
                        std::vector<Rect> &out, AreaScratch &scratch, size_t maxRects = 200000);

// The same dots row by row: for each row of dots crossing `bounds`, the
// stretches of its centre line inside the area and within `bounds` (the
// stretches PatternRects cuts its runs to). `row` counts dot rows down from
// the device origin: the row's top is at y = -row x dot, and its row of the
// cell is row & 7. At most `maxSpans` stretches; none when there would be more.
struct PatternSpan {
    double row = 0;
    double x0 = 0, x1 = 0;
};
void AppendPatternSpans(const PatternCell &cell, const std::vector<std::vector<DlPoint>> &figures, const Rect &bounds,
                        std::vector<PatternSpan> &out, AreaScratch &scratch, size_t maxSpans = 1000000);

}  // namespace qzgdi::style
