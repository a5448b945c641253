// Dot shadings past the picture's budget of runs drawn as polygons. The dots
// of one row of the cell (every eighth row of dots) lie in the columns of
// that row's runs: each row of dots inside the area is one line of a pen as
// wide as a dot, and a clip path of those columns, set once for the rows of
// every cell row with those same dots, cuts the lines to the dots (one
// reader takes no clip region but a path). Rows that cross the whole extent
// are one line that turns outside the columns. A shading then costs two
// points per row and a rectangle per run of each kind of cell row across the
// area, not a polygon per run of dots.
#include <algorithm>
#include <array>
#include <cmath>

#include "emf_player.h"

namespace qzgdi::emf {
namespace {

constexpr uint32_t kRgnAnd = 1;

bool IsSet(uint8_t bits, double column) { return (bits >> (7 - (int64_t(column) & 7))) & 1; }

}  // namespace

bool Player::DrawsDotRows(const style::PatternCell &cell) const {
    // Dots of at least two units, and not too many cells across the page.
    const double dotWidth = cell.cellSize / 8 * mapping_.scale;
    return dotRunsAsPolygons_ >= dotRunBudget_ && std::isfinite(dotWidth) && dotWidth >= 2 &&
           std::max(page_.x, page_.y) / dotWidth < 1 << 16;
}

void Player::FillDotRows(const style::Fill &fill, const std::vector<style::Figure> &figures, const Rect &box) {
    const style::PatternCell &cell = fill.pattern;
    spans_.clear();
    style::AppendPatternSpans(cell, figures, box, spans_, areaScratch_);
    if (spans_.empty()) return;
    const double dot = cell.cellSize / 8;
    std::array<bool, 8> drawn{};
    for (size_t cellRow = 0; cellRow < 8; ++cellRow) {
        const uint8_t bits = cell.rows[cellRow];
        if (bits == 0 || drawn[cellRow]) continue;
        // Every row of the cell with these same dots goes under the one clip.
        std::array<bool, 8> alike{};
        for (size_t other = cellRow; other < 8; ++other)
            if (cell.rows[other] == bits) alike[other] = drawn[other] = true;
        FillDotRowsAlike(fill.color, bits, alike, dot);
    }
}

void Player::FillDotRowsAlike(style::Color color, uint8_t bits, const std::array<bool, 8> &alike, double dot) {
    Figures &rows = pieces_;
    rowRects_.clear();
    double left = INFINITY, right = -INFINITY;
    RectL extent{INT32_MAX, INT32_MAX, INT32_MIN, INT32_MIN};
    for (const style::PatternSpan &span : spans_) {
        if (!alike[size_t(int64_t(span.row) & 7)]) continue;
        const double top = -span.row * dot;
        const PointL a = ToLogical({span.x0, top}), b = ToLogical({span.x1, top - dot});
        if (b.x <= a.x || b.y <= a.y) continue;
        rowRects_.push_back({a.x, a.y, b.x, b.y});
        left = std::min(left, span.x0), right = std::max(right, span.x1);
        extent = {std::min(extent.left, a.x), std::min(extent.top, a.y), std::max(extent.right, b.x),
                  std::max(extent.bottom, b.y)};
    }
    if (rowRects_.empty()) return;
    rows.clear();
    // The columns of the cell rows' runs across the rows' extent, left to
    // right; full rows are one column, the extent itself.
    regionRects_.clear();
    if (bits == 0xFF) regionRects_.push_back(extent);
    const double firstColumn = std::floor(left / dot) - 8, lastColumn = std::ceil(right / dot) + 8;
    for (double column = firstColumn; bits != 0xFF && column < lastColumn; column += 1) {
        if (!IsSet(bits, column) || IsSet(bits, column - 1)) continue;
        double end = column + 1;
        while (IsSet(bits, end)) end += 1;
        const int32_t x0 = std::max(ToLogical({column * dot, 0}).x, extent.left);
        const int32_t x1 = std::min(ToLogical({end * dot, 0}).x, extent.right);
        if (x1 > x0) regionRects_.push_back({x0, extent.top, x1, extent.bottom});
        column = end;
    }
    if (regionRects_.empty()) return;
    // Each row a line of a pen as wide as a dot. Rows that reach both sides
    // of the extent are one line running on from row to row outside the
    // columns, where the clip leaves nothing of it.
    const int32_t width = std::max(1, LengthToLogical(dot));
    const int32_t outLeft = extent.left - width, outRight = extent.right + width;
    bool chained = false, rightward = false;
    for (const RectL &r : rowRects_) {
        const int32_t y = r.top + (r.bottom - r.top) / 2;
        const bool across = r.left == extent.left && r.right == extent.right;
        if (across && chained) {
            const int32_t from = rightward ? outRight : outLeft, to = rightward ? outLeft : outRight;
            rows.points.insert(rows.points.end(), {{from, y}, {to, y}});
            rows.counts.back() += 2;
            rightward = !rightward;
            continue;
        }
        rows.points.insert(rows.points.end(), {{across ? outLeft : r.left, y}, {across ? outRight : r.right, y}});
        rows.counts.push_back(2);
        chained = across, rightward = true;
    }
    // The pen is chosen before the clip is saved, which restores it.
    SelectPen(style::Stroke{color, dot, {}});
    // The clip is a path: one figure that runs down and up the sides of
    // the columns, back along their tops (where it encloses nothing).
    std::vector<PointL> &outline = clipOutline_;
    outline.clear();
    for (const RectL &r : regionRects_)
        outline.insert(outline.end(), {{r.left, r.top}, {r.left, r.bottom}, {r.right, r.bottom}, {r.right, r.top}});
    writer_.Add(kSaveDc);
    writer_.Add(kBeginPath);
    Polygon(outline);
    writer_.Add(kEndPath);
    writer_.Add(kSelectClipPath, {kRgnAnd});
    PolyPoly(rows, false);
    writer_.Add(kRestoreDc, {uint32_t(-1)});
}

}  // namespace qzgdi::emf
