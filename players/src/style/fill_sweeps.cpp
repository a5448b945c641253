// The fills as geometry: hatch lines across a box or inside an area, and
// the dots of a shading inside an area as rectangles or row stretches.
#include "zplayers/style.h"

#include <algorithm>
#include <cmath>
#include <iterator>

#include "shared.h"

namespace qzgdi::style {

namespace {

// Whether counting dots or lines in steps of one from `index` (a whole
// number) moves: doubles hold every whole number up to 2^53 only.
inline bool Steppable(double index) { return std::fabs(index) < 0x1p53; }

void AppendHatchSegments(const HatchSet &hatch, const Rect &bounds, size_t maxLines, std::vector<std::array<DlPoint, 2>> &segments) {
    const Rect b = Normalized(bounds);
    if (!std::isfinite(hatch.spacing) || hatch.spacing <= 0 || maxLines == 0) return;
    const DlPoint corners[4] = {{b.x0, b.y0}, {b.x1, b.y0}, {b.x1, b.y1}, {b.x0, b.y1}};
    for (double angle : hatch.angles) {
        const double t = angle * kPi / 180;
        const DlPoint d{std::cos(t), std::sin(t)};
        const DlPoint n{-d.y, d.x};
        double nMin = INFINITY, nMax = -INFINITY, dMin = INFINITY, dMax = -INFINITY;
        for (const DlPoint &c : corners) {
            const double pn = c.x * n.x + c.y * n.y, pd = c.x * d.x + c.y * d.y;
            nMin = std::min(nMin, pn), nMax = std::max(nMax, pn);
            dMin = std::min(dMin, pd), dMax = std::max(dMax, pd);
        }
        const double first = std::ceil(nMin / hatch.spacing), last = std::floor(nMax / hatch.spacing);
        if (!std::isfinite(first) || !std::isfinite(last) || last < first) continue;
        // Beyond 2^53 lines from the origin a step no longer changes a double.
        if (!Steppable(first) || !Steppable(last)) continue;
        const double count = last - first + 1;
        const double step = std::max(1.0, std::ceil(count / double(maxLines)));
        for (double k = first; k <= last; k += step) {
            const double offset = k * hatch.spacing;
            const DlPoint base{n.x * offset, n.y * offset};
            segments.push_back({DlPoint{base.x + d.x * dMin, base.y + d.y * dMin},
                                DlPoint{base.x + d.x * dMax, base.y + d.y * dMax}});
        }
    }
}

// Where the side a-b crosses the line {p : n.p = offset}, as the position
// d.p along it, appended to `at`. A side counts from its lower end up to but
// not including its upper end (in n), so a line through a corner counts it
// once or twice as the even-odd rule wants. A side with an end not finite
// never gives a finite position.
inline void AddCrossing(DlPoint a, DlPoint b, DlPoint d, DlPoint n, double offset, std::vector<double> &at) {
    const double na = a.x * n.x + a.y * n.y - offset, nb = b.x * n.x + b.y * n.y - offset;
    if ((na >= 0) == (nb >= 0)) return;
    const double t = na / (na - nb);
    const DlPoint p{a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t};
    const double along = p.x * d.x + p.y * d.y;
    if (std::isfinite(along)) at.push_back(along);
}

// The crossings of the line with every side of the closed figures, sorted.
void Crossings(const std::vector<std::vector<DlPoint>> &figures, DlPoint d, DlPoint n, double offset, std::vector<double> &at) {
    at.clear();
    for (const auto &figure : figures)
        for (size_t i = 0; i < figure.size(); ++i) AddCrossing(figure[i], figure[(i + 1) % figure.size()], d, n, offset, at);
    std::sort(at.begin(), at.end());
}

// The crossings of horizontal lines met top down (each line's y no higher
// than the last one's): only the sides spanning the line's y are looked at.
// The crossings are made in the order of the sides in the figures, as
// Crossings makes them, so that they sort alike.
class HorizontalSweep {
public:
    HorizontalSweep(const std::vector<std::vector<DlPoint>> &figures, AreaScratch &scratch) : s_(scratch) {
        s_.sides.clear();
        for (const auto &figure : figures) {
            for (size_t i = 0; i < figure.size(); ++i) {
                const DlPoint a = figure[i], b = figure[(i + 1) % figure.size()];
                // Level sides and sides with an end not finite never cross.
                if (!Finite(a) || !Finite(b) || a.y == b.y) continue;
                s_.sides.push_back({a, b, std::min(a.y, b.y), std::max(a.y, b.y)});
            }
        }
        s_.byHigh.resize(s_.sides.size());
        for (size_t i = 0; i < s_.byHigh.size(); ++i) s_.byHigh[i] = uint32_t(i);
        std::sort(s_.byHigh.begin(), s_.byHigh.end(),
                  [&](uint32_t i, uint32_t j) { return s_.sides[i].high > s_.sides[j].high; });
        s_.active.clear();
    }

    // The sorted crossings of the line at height y.
    const std::vector<double> &At(double y) {
        // A side crosses while low < y <= high; y only falls.
        const auto done = [&](uint32_t i) { return !(s_.sides[i].low < y); };
        std::erase_if(s_.active, done);
        s_.entering.clear();
        while (next_ < s_.byHigh.size() && s_.sides[s_.byHigh[next_]].high >= y) {
            const uint32_t i = s_.byHigh[next_++];
            if (!done(i)) s_.entering.push_back(i);
        }
        if (!s_.entering.empty()) {
            std::sort(s_.entering.begin(), s_.entering.end());
            s_.merged.clear();
            std::merge(s_.active.begin(), s_.active.end(), s_.entering.begin(), s_.entering.end(), std::back_inserter(s_.merged));
            std::swap(s_.active, s_.merged);
        }
        s_.crossings.clear();
        for (const uint32_t i : s_.active) AddCrossing(s_.sides[i].a, s_.sides[i].b, {1, 0}, {0, 1}, y, s_.crossings);
        std::sort(s_.crossings.begin(), s_.crossings.end());
        return s_.crossings;
    }

private:
    AreaScratch &s_;
    size_t next_ = 0;
};

}  // namespace

std::vector<std::array<DlPoint, 2>> HatchSegments(const HatchSet &hatch, const Rect &bounds, size_t maxLines) {
    std::vector<std::array<DlPoint, 2>> segments;
    AppendHatchSegments(hatch, bounds, maxLines, segments);
    return segments;
}

std::vector<std::array<DlPoint, 2>> HatchSegmentsInside(const HatchSet &hatch, const std::vector<std::vector<DlPoint>> &figures,
                                                        const Rect &bounds, size_t maxLines) {
    std::vector<std::array<DlPoint, 2>> inside;
    AreaScratch scratch;
    AppendHatchSegmentsInside(hatch, figures, bounds, inside, scratch, maxLines);
    return inside;
}

void AppendHatchSegmentsInside(const HatchSet &hatch, const std::vector<std::vector<DlPoint>> &figures, const Rect &bounds,
                               std::vector<std::array<DlPoint, 2>> &inside, AreaScratch &scratch, size_t maxLines) {
    scratch.lines.clear();
    AppendHatchSegments(hatch, bounds, maxLines, scratch.lines);
    for (const auto &line : scratch.lines) {
        const DlPoint v{line[1].x - line[0].x, line[1].y - line[0].y};
        const double length = std::hypot(v.x, v.y);
        if (!(length > 0)) continue;
        const DlPoint d{v.x / length, v.y / length}, n{-d.y, d.x};
        const double offset = line[0].x * n.x + line[0].y * n.y;
        const double from = line[0].x * d.x + line[0].y * d.y, to = from + length;
        Crossings(figures, d, n, offset, scratch.crossings);
        const std::vector<double> &at = scratch.crossings;
        for (size_t i = 0; i + 1 < at.size(); i += 2) {
            const double t0 = std::max(at[i], from), t1 = std::min(at[i + 1], to);
            if (!(t1 > t0)) continue;
            const DlPoint base{n.x * offset, n.y * offset};
            inside.push_back({DlPoint{base.x + d.x * t0, base.y + d.y * t0}, DlPoint{base.x + d.x * t1, base.y + d.y * t1}});
        }
    }
}

namespace {

// The closed `figure` cut to the strip {p : low <= n.p <= high}, appended to
// `points`: its sides within the strip, joined along the strip's edges where
// it goes outside. Every crossing of an edge is kept in the order the figure
// meets it, so the cut figure fills (even-odd) what the figure fills in the strip.
size_t AppendCutToStrip(const std::vector<DlPoint> &figure, DlPoint n, double low, double high,
                        std::vector<DlPoint> &points) {
    const size_t start = points.size();
    const auto inside = [&](double v) { return v >= low && v <= high; };
    for (size_t i = 0; i < figure.size(); ++i) {
        const DlPoint a = figure[i], b = figure[(i + 1) % figure.size()];
        if (!Finite(a) || !Finite(b)) continue;
        const double va = a.x * n.x + a.y * n.y, vb = b.x * n.x + b.y * n.y;
        double at[2];
        int crossings = 0;
        if ((va < low) != (vb < low)) at[crossings++] = (low - va) / (vb - va);
        if ((va > high) != (vb > high)) at[crossings++] = (high - va) / (vb - va);
        if (crossings == 2 && at[0] > at[1]) std::swap(at[0], at[1]);
        for (int k = 0; k < crossings; ++k)
            if (std::isfinite(at[k])) points.push_back({a.x + (b.x - a.x) * at[k], a.y + (b.y - a.y) * at[k]});
        if (inside(vb)) points.push_back(b);
    }
    if (points.size() - start < 3) points.resize(start);
    return points.size() - start;
}

}  // namespace

void AppendHatchBandsInside(const HatchSet &hatch, const std::vector<std::vector<DlPoint>> &figures, const Rect &bounds,
                            std::vector<DlPoint> &points, std::vector<uint32_t> &counts, AreaScratch &scratch,
                            size_t maxLines) {
    scratch.lines.clear();
    AppendHatchSegments(hatch, bounds, maxLines, scratch.lines);
    const double half = hatch.width / 2;
    if (!(half > 0) || !std::isfinite(half)) return;
    for (const auto &line : scratch.lines) {
        const DlPoint v{line[1].x - line[0].x, line[1].y - line[0].y};
        const double length = std::hypot(v.x, v.y);
        if (!(length > 0)) continue;
        const DlPoint n{-v.y / length, v.x / length};
        const double offset = line[0].x * n.x + line[0].y * n.y;
        for (const auto &figure : figures) {
            const size_t made = AppendCutToStrip(figure, n, offset - half, offset + half, points);
            if (made > 0) counts.push_back(uint32_t(made));
        }
    }
}

std::vector<Rect> PatternRects(const PatternCell &cell, const std::vector<std::vector<DlPoint>> &figures,
                               const Rect &bounds, size_t maxRects) {
    std::vector<Rect> rects;
    AreaScratch scratch;
    AppendPatternRects(cell, figures, bounds, rects, scratch, maxRects);
    return rects;
}

void AppendPatternRects(const PatternCell &cell, const std::vector<std::vector<DlPoint>> &figures, const Rect &bounds,
                        std::vector<Rect> &rects, AreaScratch &scratch, size_t maxRects) {
    const Rect b = Normalized(bounds);
    const double dot = cell.cellSize / 8;
    if (!std::isfinite(dot) || !(dot > 0)) return;
    // Dot columns and rows crossing the bounds; row 0 of a cell is its top,
    // so rows count downwards from the device origin.
    const double firstColumn = std::floor(b.x0 / dot), lastColumn = std::ceil(b.x1 / dot);
    const double firstRow = std::floor(-b.y1 / dot), lastRow = std::ceil(-b.y0 / dot);
    if (!std::isfinite(firstColumn) || !std::isfinite(lastColumn) || !std::isfinite(firstRow) ||
        !std::isfinite(lastRow) || (lastColumn - firstColumn) * (lastRow - firstRow) > 4.0 * double(maxRects))
        return;
    // Bounds no dot wide or high hold no dot (and would walk their rows or
    // columns for nothing); beyond 2^53 dots from the origin a step of one
    // no longer moves.
    if (!(lastColumn > firstColumn) || !(lastRow > firstRow) || !Steppable(firstColumn) || !Steppable(lastColumn) ||
        !Steppable(firstRow) || !Steppable(lastRow))
        return;
    const size_t start = rects.size();
    HorizontalSweep sweep(figures, scratch);
    for (double row = firstRow; row < lastRow; row += 1) {
        const double top = -row * dot, bottom = top - dot;
        const auto cellRow = int(int64_t(row) & 7);
        const std::vector<double> &at = sweep.At((top + bottom) / 2);
        for (size_t i = 0; i + 1 < at.size(); i += 2) {
            const double x0 = std::max(at[i], b.x0), x1 = std::min(at[i + 1], b.x1);
            if (!(x1 > x0)) continue;
            // Runs of set dots across [x0, x1).
            for (double column = std::floor(x0 / dot); column * dot < x1; column += 1) {
                if (!cell.IsSet(int(int64_t(column) & 7), cellRow)) continue;
                double end = column + 1;
                while (end * dot < x1 && cell.IsSet(int(int64_t(end) & 7), cellRow)) end += 1;
                const double left = std::max(column * dot, x0), right = std::min(end * dot, x1);
                if (right > left) {
                    if (rects.size() - start == maxRects) {
                        rects.resize(start);
                        return;
                    }
                    rects.push_back({left, bottom, right, top});
                }
                column = end;
            }
        }
    }
}

void AppendPatternSpans(const PatternCell &cell, const std::vector<std::vector<DlPoint>> &figures, const Rect &bounds,
                        std::vector<PatternSpan> &spans, AreaScratch &scratch, size_t maxSpans) {
    const Rect b = Normalized(bounds);
    const double dot = cell.cellSize / 8;
    if (!std::isfinite(dot) || !(dot > 0)) return;
    const double firstRow = std::floor(-b.y1 / dot), lastRow = std::ceil(-b.y0 / dot);
    if (!std::isfinite(firstRow) || !std::isfinite(lastRow) || !(lastRow > firstRow) || !(b.x1 > b.x0) ||
        !Steppable(firstRow) || !Steppable(lastRow) || lastRow - firstRow > double(maxSpans))
        return;
    const size_t start = spans.size();
    HorizontalSweep sweep(figures, scratch);
    for (double row = firstRow; row < lastRow; row += 1) {
        const double top = -row * dot, bottom = top - dot;
        if (cell.rows[size_t(int64_t(row) & 7)] == 0) continue;
        const std::vector<double> &at = sweep.At((top + bottom) / 2);
        for (size_t i = 0; i + 1 < at.size(); i += 2) {
            const double x0 = std::max(at[i], b.x0), x1 = std::min(at[i + 1], b.x1);
            if (!(x1 > x0)) continue;
            if (spans.size() - start == maxSpans) {
                spans.resize(start);
                return;
            }
            spans.push_back({row, x0, x1});
        }
    }
}

}  // namespace qzgdi::style
