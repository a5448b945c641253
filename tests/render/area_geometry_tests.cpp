// The shading and dash geometry the players share is made without looking
// at every side for every row and without a buffer per call; these tests
// hold it to the plain way of making it, bit for bit, on figures made to
// meet its corner cases: corners on the rows' centre lines, level sides,
// holes, points not finite, signed zeros, buffers reused from call to call.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

#include "zplayers/style.h"
#include "../../players/src/emf_logical.h"

namespace {

using namespace qzgdi::style;
using Figures = std::vector<std::vector<DlPoint>>;

// ---- the plain ways: every side of every figure for every line ----

std::vector<double> PlainCrossings(const Figures &figures, double y) {
    // The signed height of each corner above y decides whether a side crosses the line. The modulo
    // joins the last corner to the first, so figures need not repeat their starting point.
    std::vector<double> at;
    const DlPoint d{1, 0}, n{0, 1};
    for (const auto &figure : figures) {
        for (size_t i = 0; i < figure.size(); ++i) {
            const DlPoint a = figure[i], b = figure[(i + 1) % figure.size()];
            const double na = a.x * n.x + a.y * n.y - y, nb = b.x * n.x + b.y * n.y - y;
            // A corner exactly on the line counts as above it. With corners at heights 0, 5 and 10
            // and y = 5, only the side from 0 to 5 crosses, so a passing outline is counted once
            // and not twice. A level side on the line has both ends above and is skipped.
            if ((na >= 0) == (nb >= 0)) continue;
            // The signs differ here, so for finite heights the divisor is not zero: heights -1 and
            // 3 give t = -1 / -4 = 0.25, a quarter of the way along the side.
            const double t = na / (na - nb);
            const DlPoint p{a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t};
            const double along = p.x * d.x + p.y * d.y;
            // Corners that are not finite can yield NaN, which would break the ordering that the
            // sort relies on.
            if (std::isfinite(along)) at.push_back(along);
        }
    }
    // Crossings of all figures are sorted together, so consecutive pairs bound the inside by the
    // even-odd rule and an inner figure cuts a hole.
    std::sort(at.begin(), at.end());
    return at;
}

std::vector<qzgdi::Rect> PlainPatternRects(const PatternCell &cell, const Figures &figures, const qzgdi::Rect &bounds,
                                           size_t maxRects) {
    std::vector<qzgdi::Rect> rects;
    const qzgdi::Rect b = Normalized(bounds);
    // A cell is 8 dots wide and high, so a cell size of 8 means dots of 1.
    const double dot = cell.cellSize / 8;
    if (!std::isfinite(dot) || !(dot > 0)) return rects;
    const double firstColumn = std::floor(b.x0 / dot), lastColumn = std::ceil(b.x1 / dot);
    // Rows count against y: row r spans from -r * dot down to -(r + 1) * dot. With dots of 1 and y
    // from 0 to 4, the rows run from -4 up to but not including 0, and row -4 covers y 3 to 4.
    const double firstRow = std::floor(-b.y1 / dot), lastRow = std::ceil(-b.y0 / dot);
    // Limits the work before any row is walked: an area of more than four times maxRects dots, or
    // one whose dot numbers are not finite, gives nothing.
    if (!std::isfinite(firstColumn) || !std::isfinite(lastColumn) || !std::isfinite(firstRow) ||
        !std::isfinite(lastRow) || (lastColumn - firstColumn) * (lastRow - firstRow) > 4.0 * double(maxRects))
        return rects;
    for (double row = firstRow; row < lastRow; row += 1) {
        const double top = -row * dot, bottom = top - dot;
        // The mask wraps negative numbers as well, so row -1 uses pattern row 7 and the pattern
        // continues unbroken across the origin.
        const auto cellRow = int(int64_t(row) & 7);
        // A whole row takes its inside from its centre line alone, so dots are cut at the sides of
        // the area but not along its slopes.
        const std::vector<double> at = PlainCrossings(figures, (top + bottom) / 2);
        for (size_t i = 0; i + 1 < at.size(); i += 2) {
            const double x0 = std::max(at[i], b.x0), x1 = std::min(at[i + 1], b.x1);
            if (!(x1 > x0)) continue;
            // Starts at the dot containing x0, which may begin to the left of it, and joins
            // neighbouring set dots into one rectangle. The ends are clipped to the span below.
            for (double column = std::floor(x0 / dot); column * dot < x1; column += 1) {
                if (!cell.IsSet(int(int64_t(column) & 7), cellRow)) continue;
                double end = column + 1;
                while (end * dot < x1 && cell.IsSet(int(int64_t(end) & 7), cellRow)) end += 1;
                const double left = std::max(column * dot, x0), right = std::min(end * dot, x1);
                if (right > left) {
                    // One rectangle too many discards the whole result; a partial pattern is never
                    // returned.
                    if (rects.size() == maxRects) return {};
                    rects.push_back({left, bottom, right, top});
                }
                // The dot at end is already known to be unset or past the span, so the loop's own
                // step may skip it.
                column = end;
            }
        }
    }
    return rects;
}

Figures PlainDashedPieces(const std::vector<DlPoint> &figure, bool closed, const std::vector<double> &dashes,
                          size_t maxPieces) {
    Figures pieces;
    double period = 0;
    // Only finite, positive lengths add to the period. When none is left, the figure comes back
    // below as one solid piece.
    for (double d : dashes) period += std::isfinite(d) && d > 0 ? d : 0;
    std::vector<DlPoint> points = figure;
    if (closed && points.size() > 1) points.push_back(points.front());
    if (points.size() < 2 || !(period > 0) || dashes.empty()) {
        if (points.size() >= 2) pieces.push_back(points);
        return pieces;
    }
    std::vector<double> pattern = dashes;
    // Lengths alternate between drawn and gap, so an odd list is doubled: 3, 1, 2 becomes 3, 1, 2,
    // 3, 1, 2, and the second 3 is a gap.
    if (pattern.size() % 2 == 1) pattern.insert(pattern.end(), dashes.begin(), dashes.end());
    size_t index = 0;
    // Negative lengths become 0, but a NaN given as the first argument of std::max is returned as
    // it is. No comparison with it is true, so the walk makes no further cut. The argument order
    // is therefore part of the expected result.
    double left = std::max(pattern[0], 0.0);
    bool on = true;
    std::vector<DlPoint> piece{points[0]};
    for (size_t i = 0; i + 1 < points.size(); ++i) {
        const DlPoint a = points[i], b = points[i + 1];
        const double length = std::hypot(b.x - a.x, b.y - a.y);
        if (!std::isfinite(length)) return {};
        double done = 0;
        // The comparison is strict, so a dash ending exactly at a corner is not cut on this side.
        // It carries 0 into the next side and is cut at its start. With lengths 2 and 1 on a side
        // of 5, the cuts fall at 2 and 3, and the dash that would end at 5 is left open.
        while (length - done > left) {
            done += left;
            const double t = done / length;
            const DlPoint p{a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t};
            if (on) {
                piece.push_back(p);
                pieces.push_back(std::move(piece));
                piece.clear();
                // The last allowed piece takes the rest of the figure undashed, so nothing of the
                // line is lost. With a limit of 3, two dashes are followed by one piece from the
                // current point to the end.
                if (pieces.size() + 1 >= maxPieces) {
                    std::vector<DlPoint> rest{p};
                    rest.insert(rest.end(), points.begin() + ptrdiff_t(i) + 1, points.end());
                    pieces.push_back(std::move(rest));
                    return pieces;
                }
            } else {
                piece = {p};
            }
            on = !on;
            index = (index + 1) % pattern.size();
            left = std::max(pattern[index], 0.0);
        }
        // What is left of the dash or gap runs on round the corner into the next side.
        left -= length - done;
        if (on) piece.push_back(b);
    }
    // A piece still open at the end is kept only if it has at least two points.
    if (on && piece.size() >= 2) pieces.push_back(std::move(piece));
    return pieces;
}

// ---- figures that meet the corner cases ----

bool SameBits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }
// Comparing bytes tells -0.0 from 0.0, which == would treat as equal, and lets a NaN match the
// same NaN, which == would refuse.
bool SameBits(DlPoint a, DlPoint b) { return SameBits(a.x, b.x) && SameBits(a.y, b.y); }
bool SameBits(const qzgdi::Rect &a, const qzgdi::Rect &b) {
    return SameBits(a.x0, b.x0) && SameBits(a.y0, b.y0) && SameBits(a.x1, b.x1) && SameBits(a.y1, b.y1);
}

// The generator is part of the state, so the order of calls determines the figures. An added or
// removed draw changes everything made after it.
struct FigureMaker {
    std::mt19937 random;
    double Coordinate(double range) {
        // Of 16 picks, one gives -0.0, one gives 0.0, six give halves and eight give arbitrary
        // values, so corners often share a height or lie on a centre line.
        const int pick = int(random() % 16);
        if (pick == 0) return -0.0;
        if (pick == 1) return 0.0;
        // Halves of whole numbers: with dots of 1, the centre lines of the rows.
        if (pick < 8) return std::round(std::uniform_real_distribution<double>(-range, range)(random) * 2) / 2;
        return std::uniform_real_distribution<double>(-range, range)(random);
    }
    DlPoint Point(double range, bool withOddValues) {
        // The flag is tested first, so without odd values no draw is spent here. Only one
        // coordinate of the point becomes odd.
        if (withOddValues && random() % 40 == 0) {
            const double odd[] = {NAN, INFINITY, -INFINITY, 1e300, -1e300};
            const double value = odd[random() % 5];
            return random() % 2 ? DlPoint{value, Coordinate(range)} : DlPoint{Coordinate(range), value};
        }
        return {Coordinate(range), Coordinate(range)};
    }
    std::vector<DlPoint> Figure(double range, bool withOddValues) {
        // Sizes run from 0 to 23, so empty figures and single points occur too.
        std::vector<DlPoint> figure(random() % 24);
        for (auto &p : figure) p = Point(range, withOddValues);
        // Level sides and repeated points.
        for (size_t i = 1; i < figure.size(); ++i) {
            // Each point copies its predecessor after that one was changed, so level stretches and
            // repeats can run over more than two points.
            if (random() % 5 == 0) figure[i].y = figure[i - 1].y;
            if (random() % 12 == 0) figure[i] = figure[i - 1];
        }
        return figure;
    }
    Figures Area(double range, bool withOddValues) {
        Figures figures(1 + random() % 4);
        for (auto &f : figures) f = Figure(range, withOddValues);
        return figures;
    }
};

TEST(AreaGeometry, DotsAreThoseOfEverySideTestedOnEveryRow) {
    // A fixed seed makes a failing round number repeatable.
    FigureMaker make{std::mt19937(11)};
    AreaScratch scratch;  // reused from area to area, as a player does
    std::vector<qzgdi::Rect> got;
    int compared = 0, withDots = 0;
    for (int round = 0; round < 3000; ++round) {
        const double range = round % 3 == 0 ? 12 : 60;
        const Figures area = make.Area(range, round % 2 == 1);
        PatternCell cell = DotPattern(1 + round % 7, {0, 0, 320, 320});  // dots of 1
        // Full, empty and split rows: bits set at both ends (0x81) make a run continue from one
        // cell into the next, while 0xFF makes runs that end only at the area's side.
        if (round % 5 == 0) cell.rows = {0xFF, 0x00, 0x81, 0x7E, 0xFF, 0x18, 0x00, 0xC3};
        if (round % 11 == 0) cell.cellSize = 8 * 0.37;  // dots off the half grid
        // The corners are drawn independently, so bounds may arrive reversed or without any width;
        // both ways have to put them in order.
        const qzgdi::Rect bounds{make.Coordinate(range), make.Coordinate(range), make.Coordinate(range), make.Coordinate(range)};
        // A limit of 7 makes many rounds overflow, which must leave only the rectangles that were
        // there before the call.
        const size_t maxRects = round % 13 == 0 ? 7 : 200000;
        const std::vector<qzgdi::Rect> want = PlainPatternRects(cell, area, bounds, maxRects);
        // Appended after what is there, which stays.
        got.assign(size_t(round % 3), qzgdi::Rect{1, 2, 3, 4});
        AppendPatternRects(cell, area, bounds, got, scratch, maxRects);
        ASSERT_EQ(got.size(), want.size() + size_t(round % 3)) << "round " << round;
        for (size_t i = 0; i < size_t(round % 3); ++i) ASSERT_TRUE(SameBits(got[i], qzgdi::Rect{1, 2, 3, 4}));
        for (size_t i = 0; i < want.size(); ++i)
            ASSERT_TRUE(SameBits(got[i + size_t(round % 3)], want[i])) << "round " << round << " rect " << i;
        ++compared;
        withDots += !want.empty();
    }
    EXPECT_GT(withDots, compared / 4);  // the comparison saw dots, not only empty areas
}

// Dots and hatch lines far from the origin, where a step of one dot or one
// line no longer changes a double (beyond 2^53 of them), end at once with
// nothing rather than stepping in place for ever; near it they are still laid.
TEST(AreaGeometry, DotsAndHatchesFarFromTheOriginEnd) {
    PatternCell cell;
    cell.rows = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
    cell.cellSize = 8;  // dots of 1
    HatchSet hatch;
    hatch.angles = {0, 90};
    hatch.spacing = 1;
    AreaScratch scratch;
    // Near 1e17 neighbouring doubles are 16 apart, so adding 1 to such a number gives the same
    // number back and a loop stepping by 1 would never reach its end.
    for (const double far : {1e17, -1e17, 1e30}) {
        // A thin area (one dot wide at most) spanning a few dots, and a wide one.
        for (const double width : {0.0, 0.5, 3.0}) {
            const Figures area{{{far, far}, {far + width, far}, {far + width, far + 4}, {far, far + 4}}};
            const qzgdi::Rect bounds{far, far, far + width, far + 4};
            std::vector<qzgdi::Rect> dots;
            AppendPatternRects(cell, area, bounds, dots, scratch);
            EXPECT_TRUE(dots.empty()) << far << " " << width;
            EXPECT_TRUE(HatchSegments(hatch, bounds).empty()) << far << " " << width;
            std::vector<std::array<DlPoint, 2>> inside;
            AppendHatchSegmentsInside(hatch, area, bounds, inside, scratch);
            EXPECT_TRUE(inside.empty()) << far << " " << width;
        }
    }
    // At 2^40 doubles are 2^-12 apart, so steps of 1 and the half-dot centre lines are still
    // exact.
    const double near = 0x1p40;
    const Figures area{{{near, near}, {near + 4, near}, {near + 4, near + 4}, {near, near + 4}}};
    const qzgdi::Rect bounds{near, near, near + 4, near + 4};
    std::vector<qzgdi::Rect> dots;
    AppendPatternRects(cell, area, bounds, dots, scratch);
    EXPECT_EQ(dots.size(), 4u);  // a run of 4 dots on each of 4 rows
    EXPECT_FALSE(HatchSegments(hatch, bounds).empty());
}

TEST(AreaGeometry, DashesAreThoseOfThePlainWalkAlongTheFigure) {
    FigureMaker make{std::mt19937(5)};
    PieceList list;  // reused
    for (int round = 0; round < 3000; ++round) {
        const std::vector<DlPoint> figure = make.Figure(40, round % 3 == 2);
        std::vector<double> dashes(make.random() % 6);
        // Up to five lengths between -1 and 6 give empty, odd and even lists, with some negative
        // entries among them.
        for (double &d : dashes) d = std::uniform_real_distribution<double>(-1, 6)(make.random);
        if (round % 17 == 0 && !dashes.empty()) dashes[0] = NAN;
        const bool closed = round % 2 == 0;
        // Limits of 1 to 5 reach the branch that ends the dashing early; the large one leaves the
        // walk to run its course.
        const size_t maxPieces = round % 7 == 0 ? 1 + size_t(round % 5) : 100000;
        const Figures want = PlainDashedPieces(figure, closed, dashes, maxPieces);
        list.clear();
        list.points.push_back({7, 7});  // what an earlier figure left
        list.counts.push_back(1);
        AppendDashedPieces(figure, closed, dashes, list, maxPieces);
        ASSERT_EQ(list.counts.size(), want.size() + 1) << "round " << round;
        // The counts split one flat list of points, so this index runs on over all pieces. It
        // starts at 1 to pass the point left from before, just as counts are read from i + 1.
        size_t at = 1;
        for (size_t i = 0; i < want.size(); ++i) {
            ASSERT_EQ(list.counts[i + 1], want[i].size()) << "round " << round << " piece " << i;
            for (const DlPoint &p : want[i]) ASSERT_TRUE(SameBits(list.points[at++], p)) << "round " << round;
        }
        // Catches extra points at the end of the list that no piece accounts for.
        ASSERT_EQ(at, list.points.size()) << "round " << round;
        const Figures pieces = DashedPieces(figure, closed, dashes, maxPieces);
        ASSERT_EQ(pieces.size(), want.size());
    }
}

TEST(AreaGeometry, MetafilePointsTwoAtATimeAreThoseOfOneAtATime) {
    std::mt19937 random(3);
    const auto any = [&](double range) { return std::uniform_real_distribution<double>(-range, range)(random); };
    const double odd[] = {NAN, INFINITY, -INFINITY, 1e300, -1e300, 0.5, -0.5, 2.5, -2.5, -0.0, 1 << 29, -(1 << 29)};
    std::vector<qzgdi::emf::PointL> points;
    for (int round = 0; round < 20000; ++round) {
        PageMapping m;
        // Every fourth round uses scale 1 and origin 0, where halves and odd values reach the
        // rounding without being changed first.
        m.scale = round % 4 == 0 ? 1 : std::fabs(any(30));
        m.originX = round % 4 == 0 ? 0 : std::round(any(5000) * 2) / 2;
        m.originY = round % 4 == 0 ? 0 : any(5000);
        DlPoint p{any(400), any(400)};
        if (round % 3 == 0) p.x = std::round(p.x * 2) / 2;  // halves, rounded away from zero
        // Dividing the round by 5 steps through the odd values one after another. Rounds divisible
        // by both 5 and 7 make both coordinates odd.
        if (round % 5 == 0) p.y = odd[size_t(round / 5) % std::size(odd)];
        if (round % 7 == 0) p.x = odd[size_t(round / 7) % std::size(odd)];
        const qzgdi::emf::PointL want = qzgdi::emf::ToLogicalPlain(m, p), got = qzgdi::emf::ToLogical(m, p);
        ASSERT_EQ(got.x, want.x) << p.x << " " << p.y;
        ASSERT_EQ(got.y, want.y) << p.x << " " << p.y;
        points.push_back(got);
    }
    // Records' points as 16-bit pairs and as 32-bit ones, little-endian.
    for (const bool small : {true, false}) {
        // No points at all, an even count, and odd counts that leave one point over when they are
        // taken in pairs.
        for (const size_t count : {size_t(0), size_t(3), size_t(4), size_t(9)}) {
            std::vector<qzgdi::emf::PointL> some(count);
            // The small values run from -300 to 316 and so fit in 16 bits; the wide ones come from
            // the rounds above.
            for (size_t i = 0; i < count; ++i) some[i] = small ? qzgdi::emf::PointL{int32_t(i * 77) - 300, -int32_t(i)} : points[i];
            // The fill and the extra byte reveal writes beyond the end. For 16-bit pairs only 4 of
            // the 8 bytes per point are used, so the whole second half must keep 0xEE.
            std::vector<uint8_t> bytes(count * 8 + 1, 0xEE), want(count * 8 + 1, 0xEE);
            qzgdi::emf::Cursor plain(want.data());
            for (const auto &q : some) {
                if (small) plain.I16(int16_t(q.x)).I16(int16_t(q.y));
                else plain.I32(q.x).I32(q.y);
            }
            const uint8_t *end = qzgdi::emf::PutPoints(bytes.data(), some, small);
            EXPECT_EQ(end, bytes.data() + count * (small ? 4 : 8));
            EXPECT_EQ(bytes, want);
        }
    }
}

}  // namespace
