// The meaning tables every player shares: colours, lines, markers, fills,
// fonts and arcs. The picture walker lives in picture_walker.cpp.
#include "zplayers/style.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <iterator>
#include <numbers>

#include "zcommon/ascii.h"
#include "zcommon/base_palette.h"
#include "font_advances.h"

namespace qzgdi::style {

namespace {

constexpr double kPi = std::numbers::pi;

// Saturates rather than wraps: 300 becomes 255 and -5 becomes 0, where a bare cast to uint8_t
// would give 44 and 251.
uint8_t ClampChannel(int32_t v) { return uint8_t(std::clamp(v, 0, 255)); }

bool Finite(DlPoint p) { return std::isfinite(p.x) && std::isfinite(p.y); }

// Corners are evenly spaced from startAngle (radians) around the origin. The first is not repeated
// at the end, so fills take the result as it is and strokes pass it through ClosedOutline.
std::vector<DlPoint> RegularPolygon(double radius, int corners, double startAngle) {
    std::vector<DlPoint> points;
    for (int i = 0; i < corners; ++i) {
        const double t = startAngle + 2 * kPi * i / corners;
        points.push_back({radius * std::cos(t), radius * std::sin(t)});
    }
    return points;
}

// A stroke is drawn as an open line, so the first point is repeated to draw the last side. An
// empty list stays empty.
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
        // Each line runs from -d to d, so an angle and its opposite give the same line: three
        // angles already make a star with six points.
        lines.push_back({{-d.x, -d.y}, d});
    }
    return lines;
}

// The casts in the loops matter: isspace is undefined for a negative char, which bytes above 127
// may be. Blank text gives an empty string.
std::string Trim(std::string_view s) {
    size_t b = 0, e = s.size();
    while (b < e && std::isspace(static_cast<unsigned char>(s[b]))) ++b;
    while (e > b && std::isspace(static_cast<unsigned char>(s[e - 1]))) --e;
    return std::string(s.substr(b, e - b));
}

// The words of a face name, split at blanks, hyphens and other punctuation.
std::vector<std::string> Words(std::string_view face) {
    std::vector<std::string> words;
    std::string word;
    for (char c : face) {
        // A separator ends a word only if one was begun, so runs of punctuation add no empty
        // words: "Times New Roman--Bold" gives times, new, roman, bold.
        if (std::isalnum(static_cast<unsigned char>(c))) {
            word += zcommon::AsciiLower(c);
        } else if (!word.empty()) {
            words.push_back(word);
            word.clear();
        }
    }
    // The last word has no separator after it to push it.
    if (!word.empty()) words.push_back(word);
    return words;
}

}  // namespace

// ---- colour ----

Color BasePaletteColor(int32_t index) {
    if (index < 0 || index >= zcommon::kBasePaletteSize) return {};
    const uint8_t *rgb = zcommon::kBasePalette.rgb[index];
    return {rgb[0], rgb[1], rgb[2]};
}

// fromBase_ marks the entries that still count as the base palette. Resolve lets the colour table
// and the look replace only these; a colour without the mark is returned as it was set.
Palette::Palette(Look look) : look_(look) {
    for (int32_t i = 0; i < zcommon::kBasePaletteSize; ++i) {
        entries_[size_t(i)] = BasePaletteColor(i);
        fromBase_[size_t(i)] = true;
    }
}

void Palette::Set(int32_t first, std::span<const Rgb> colors) {
    // One call that starts at 0 and covers the whole base palette leaves its entries marked as
    // base, so the table and the look still apply to them. A smaller or shifted set clears the
    // mark on the entries it touches.
    const bool base = first == 0 && colors.size() >= size_t(zcommon::kBasePaletteSize);
    for (size_t k = 0; k < colors.size(); ++k) {
        // The sum is 64 bits wide so that a large `first` cannot overflow. Negative indices are
        // skipped, not refused, since later colours may still land in range: first = -2 with four
        // colours sets entries 0 and 1 from the third and fourth.
        const int64_t index = int64_t(first) + int64_t(k);
        if (index < 0) continue;
        if (index >= kSize) break;
        const Rgb &c = colors[k];
        entries_[size_t(index)] = {ClampChannel(c.red), ClampChannel(c.green), ClampChannel(c.blue)};
        fromBase_[size_t(index)] = base;
    }
}

void Palette::SetColorTable(std::span<const Color> table) {
    // A longer table is cut to what table_ holds. A shorter one replaces only the indices below
    // its size, and an empty one turns the replacement off.
    tableSize_ = std::min(table.size(), table_.size());
    std::copy_n(table.begin(), tableSize_, table_.begin());
}

Color Palette::Resolve(int32_t index) const {
    // An index out of range becomes 7 before anything else, so it goes through the same table and
    // look rules as a real 7 and comes out black on paper when no table covers it.
    if (index < 0 || index >= kSize) index = 7;
    // The table is asked before the look, so a colour it gives is final and the swaps below do not
    // touch it.
    if (fromBase_[size_t(index)] && size_t(index) < tableSize_) return table_[size_t(index)];
    if (look_ == Look::Paper && fromBase_[size_t(index)]) {
        if (index == 7) return {0, 0, 0};
        if (index == 8) return {255, 255, 255};
    }
    // The default colour: black on paper, green on displays (as sent it is
    // black, which would vanish on a dark page).
    if (look_ == Look::Screen && fromBase_[size_t(index)] && index == 0) return {0, 255, 0};
    return entries_[size_t(index)];
}

// Resolve's exceptions for 0, 7 and 8 are chosen against these two page colours; changing one side
// means looking at the other.
Color PageColor(Look look) { return look == Look::Paper ? Color{255, 255, 255} : Color{0, 0, 0}; }

Mix MixFromCode(int32_t code) {
    switch (code) {
    case 7: return Mix::Or;
    case 12: return Mix::Underpaint;
    case 6: return Mix::Xor;
    default: return Mix::Overpaint;
    }
}

// ---- picture geometry ----

Rect Normalized(const Rect &r) {
    // One side that is not finite discards the whole rectangle. Callers get a default Rect instead
    // of a half-valid one, as min and max would not reliably carry a NaN through.
    if (!std::isfinite(r.x0) || !std::isfinite(r.y0) || !std::isfinite(r.x1) || !std::isfinite(r.y1)) return {};
    return {std::min(r.x0, r.x1), std::min(r.y0, r.y1), std::max(r.x0, r.x1), std::max(r.y0, r.y1)};
}

bool IsUsable(const Rect &r) {
    const Rect n = Normalized(r);
    const double w = n.x1 - n.x0, h = n.y1 - n.y0;
    // Finite sides can still be too far apart for their difference to be finite (-1e308 to 1e308),
    // hence the second check.
    if (!std::isfinite(w) || !std::isfinite(h) || !(w > 0) || !(h > 0)) return false;
    // Sides out of all proportion leave no room for a drawing on any page.
    const double larger = std::max(w, h), smaller = std::min(w, h);
    // The sides may differ by up to a million to one: a window of 1 by 1e-7 is refused. The limits
    // on the larger side keep the scales derived from it within reach of doubles.
    return smaller >= larger * 1e-6 && larger >= 1e-9 && larger <= 1e15;
}

// Line widths, marker sizes, dot cells and hatch spacing are fractions of this value, so it is
// never zero, negative or infinite: a window without extent counts as 1.
double LargerSide(const Rect &window) {
    const Rect n = Normalized(window);
    const double side = std::max(n.x1 - n.x0, n.y1 - n.y0);
    return std::isfinite(side) && side > 0 ? side : 1.0;
}

// A width or height of 0 means "not given" and is worked out from the window's proportions.
// Negative and non-finite values are turned into 0 first, and an unusable window counts as a unit
// square, so the divisions by w and h hold.
PageSize FitPage(const Rect &window, double width, double height, double dpi) {
    const Rect n = IsUsable(window) ? Normalized(window) : Rect{0, 0, 1, 1};
    const double w = n.x1 - n.x0, h = n.y1 - n.y0;
    if (!std::isfinite(dpi) || dpi <= 0) dpi = 96;
    if (!std::isfinite(width) || width < 0) width = 0;
    if (!std::isfinite(height) || height < 0) height = 0;
    PageSize size{width, height};
    // With neither side given the larger one becomes 5 * dpi: a window of 200 by 100 at 96 dpi
    // gives a page of 480 by 240. With only a width of 300 the branch below gives a height of 150.
    // When both are given they stand, even if the proportions differ from the window's.
    if (width <= 0 && height <= 0) {
        const double larger = 5 * dpi;
        size = w >= h ? PageSize{larger, larger * h / w} : PageSize{larger * w / h, larger};
    } else if (height <= 0) {
        size.height = width * h / w;
    } else if (width <= 0) {
        size.width = height * w / h;
    }
    // Each side is clamped on its own, so a very long window can lose its proportions here.
    // MapWindowToPage copes, because it fits and centres the window in whatever page it gets.
    constexpr double kMaxSide = 32767;
    size.width = std::clamp(size.width, 1.0, kMaxSide);
    size.height = std::clamp(size.height, 1.0, kMaxSide);
    return size;
}

PageMapping MapWindowToPage(const Rect &window, double pageWidth, double pageHeight) {
    const Rect n = IsUsable(window) ? Normalized(window) : Rect{0, 0, 1, 1};
    const double w = n.x1 - n.x0, h = n.y1 - n.y0;
    PageMapping m;
    // The smaller of the two scales lets the whole window fit; the room left over in the other
    // direction is split evenly by the origins below.
    m.scale = std::min(pageWidth / w, pageHeight / h);
    if (!std::isfinite(m.scale) || m.scale <= 0) m.scale = 1;
    m.originX = (pageWidth - w * m.scale) / 2 - n.x0 * m.scale;
    // The sign differs from originX because y is flipped: a page y is originY - y * scale. A
    // window of 100 by 50 from the origin on a page of 200 by 200 has scale 2 and originY 150, so
    // its top (y = 50) lands at 50 and its bottom at 150, which leaves 50 free at both ends.
    m.originY = (pageHeight - h * m.scale) / 2 + n.y1 * m.scale;
    return m;
}

// ---- lines ----

double NominalWidth(const Rect &window) { return LargerSide(window) / 500; }

// Gives dash and gap lengths in turn, beginning with a dash. An empty list means a solid line,
// which AppendDashedPieces draws as one piece.
std::vector<double> DashPattern(int32_t code, double width, double nominalWidth) {
    // Dashes grow with the line width but never shrink below the nominal one, so thin lines keep
    // visible gaps. Code 2 with width 2 and nominal width 1 gives dashes of 16 and gaps of 8.
    double unit = std::isfinite(width) ? std::max(width, nominalWidth) : nominalWidth;
    if (!std::isfinite(unit) || unit <= 0) unit = 1;
    std::vector<double> pattern;
    switch (code) {
    case 2: pattern = {8, 4}; break;                        // short dashes
    case 3: pattern = {1.5, 3}; break;                      // dots
    case 4: pattern = {8, 3, 1.5, 3}; break;                // dash dot
    case 5: pattern = {8, 3, 1.5, 3, 1.5, 3}; break;        // dash dot dot
    case -2: pattern = {16, 5}; break;                      // long dashes
    case -3: pattern = {1.5, 2.5, 1.5, 6}; break;           // double dots
    default: return {};
    }
    for (double &d : pattern) d *= unit;
    return pattern;
}

// ---- markers ----

double DefaultMarkerSize(const Rect &window) { return LargerSide(window) / 64; }

MarkerShape MarkerGeometry(int32_t code, double size) {
    MarkerShape shape;
    // A size that is zero, negative or not finite gives a shape with neither fills nor strokes.
    if (!std::isfinite(size) || size <= 0) return shape;
    // Shapes are built around the origin and reach r each way, so squares, crosses and circles are
    // `size` across.
    const double r = size / 2;
    switch (code) {
    case 1: shape.fills.push_back(RegularPolygon(r / 4, 12, 0)); break;
    case 2: shape.strokes = Spokes(r, {0, 90}); break;
    case 4: shape.strokes.push_back(ClosedOutline(RegularPolygon(r, 24, 0))); break;
    // The factor sqrt 2 puts the ends of the diagonal cross at (r, r) and the like, on the corners
    // of the square that codes -6 and -10 draw; without it the cross would look smaller than its
    // neighbours.
    case 5: shape.strokes = Spokes(r * std::numbers::sqrt2, {45, 135}); break;
    case -6: shape.fills.push_back({{-r, -r}, {r, -r}, {r, r}, {-r, r}}); break;
    case -7: shape.fills.push_back({{0, r}, {-r, 0}, {0, -r}, {r, 0}}); break;
    // Codes -10 and -11 are the outlines of the filled square and diamond of -6 and -7; the corner
    // lists have to stay alike.
    case -10: shape.strokes.push_back(ClosedOutline({{-r, -r}, {r, -r}, {r, r}, {-r, r}})); break;
    case -11: shape.strokes.push_back(ClosedOutline({{0, r}, {-r, 0}, {0, -r}, {r, 0}})); break;
    case -14: shape.strokes = Spokes(r, {0, 45, 90, 135}); break;
    default: shape.strokes = Spokes(r, {90, 30, 150}); break;  // 3, 0 and unknown: six-point star
    }
    return shape;
}

// ---- fills ----

FillKind FillKindFromCode(int32_t style) {
    switch (style) {
    case 2: return FillKind::Pattern;
    case 3: return FillKind::Hatch;
    case 4: return FillKind::Empty;
    default: return FillKind::Solid;
    }
}

PatternCell DotPattern(int32_t index, const Rect &window) {
    // An ordered-dither matrix spreads the dots of each density evenly.
    static constexpr uint8_t kBayer[8][8] = {
        {0, 32, 8, 40, 2, 34, 10, 42},  {48, 16, 56, 24, 50, 18, 58, 26}, {12, 44, 4, 36, 14, 46, 6, 38},
        {60, 28, 52, 20, 62, 30, 54, 22}, {3, 35, 11, 43, 1, 33, 9, 41},   {51, 19, 59, 27, 49, 17, 57, 25},
        {15, 47, 7, 39, 13, 45, 5, 37},  {63, 31, 55, 23, 61, 29, 53, 21}};
    // An unknown index falls back to the lightest pattern.
    if (index < 1 || index > 7) index = 1;
    PatternCell cell;
    // The matrix holds each of 0 to 63 once, so the test sets exactly index * 8 of the 64 dots:
    // index 4 sets 32 and makes a checkerboard. Every pattern contains the lighter ones. The
    // leftmost dot is the highest bit of its row.
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
            if (kBayer[y][x] < index * 8) cell.rows[size_t(y)] |= uint8_t(0x80 >> x);
    cell.cellSize = LargerSide(window) / 40;
    return cell;
}

HatchSet HatchLines(int32_t index, const Rect &window) {
    const double side = LargerSide(window);
    HatchSet hatch{{}, side / 64, NominalWidth(window)};
    switch (index) {
    case 2: hatch.angles = {90}; break;
    case 3: hatch.angles = {45}; break;
    case 4: hatch.angles = {135}; break;
    case -13: hatch.angles = {45}; break;
    case -14: hatch.angles = {135}; break;
    case 5: hatch.angles = {0, 90}; break;
    case 6: hatch.angles = {45, 135}; break;
    default: hatch.angles = {0}; break;
    }
    // Codes -13 and -14 share the angles of 3 and 4 but are coarser. For a window 640 wide the
    // spacing goes from 10 to 16 and the line width from 1.28 to 2.56.
    if (index == -13 || index == -14) {
        hatch.spacing = side / 40;
        hatch.width = 2 * NominalWidth(window);
    }
    return hatch;
}

namespace {

// Whether counting dots or lines in steps of one from `index` (a whole
// number) moves: doubles hold every whole number up to 2^53 only.
inline bool Steppable(double index) { return std::fabs(index) < 0x1p53; }

// Lines lie at whole multiples of the spacing from the device origin, not from the bounds, so the
// hatches of neighbouring figures meet. Segments are appended; nothing already in the list is
// touched.
void AppendHatchSegments(const HatchSet &hatch, const Rect &bounds, size_t maxLines, std::vector<std::array<DlPoint, 2>> &segments) {
    const Rect b = Normalized(bounds);
    if (!std::isfinite(hatch.spacing) || hatch.spacing <= 0 || maxLines == 0) return;
    const DlPoint corners[4] = {{b.x0, b.y0}, {b.x1, b.y0}, {b.x1, b.y1}, {b.x0, b.y1}};
    for (double angle : hatch.angles) {
        const double t = angle * kPi / 180;
        const DlPoint d{std::cos(t), std::sin(t)};
        // d points along the lines and n is d turned by 90 degrees. Every point splits into a
        // distance across the lines (its product with n) and a position along them (its product
        // with d).
        const DlPoint n{-d.y, d.x};
        // The corners' extremes give the range of lines that meet the bounds and one common start
        // and end for all of them. Slanted lines therefore reach beyond the bounds; cutting them
        // to the figures is left to AppendHatchSegmentsInside.
        double nMin = INFINITY, nMax = -INFINITY, dMin = INFINITY, dMax = -INFINITY;
        for (const DlPoint &c : corners) {
            const double pn = c.x * n.x + c.y * n.y, pd = c.x * d.x + c.y * d.y;
            nMin = std::min(nMin, pn), nMax = std::max(nMax, pn);
            dMin = std::min(dMin, pd), dMax = std::max(dMax, pd);
        }
        // Rounding inwards keeps only lines that touch the bounds: from 3 to 27 with spacing 10
        // the numbers are 1 and 2, at offsets 10 and 20. Bounds that fall between two lines give
        // last < first and no line.
        const double first = std::ceil(nMin / hatch.spacing), last = std::floor(nMax / hatch.spacing);
        if (!std::isfinite(first) || !std::isfinite(last) || last < first) continue;
        // Beyond 2^53 lines from the origin a step no longer changes a double.
        if (!Steppable(first) || !Steppable(last)) continue;
        const double count = last - first + 1;
        // Too dense a hatch is thinned evenly instead of cut off: 1000 lines with a limit of 300
        // give a step of 4 and 250 lines. The limit holds for each angle, so a cross hatch may
        // have twice as many.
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
    // The ends lie on different sides, so na - nb is not zero. With distances 3 and -1 the
    // crossing is at 3 / 4 of the way from a to b.
    const double t = na / (na - nb);
    const DlPoint p{a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t};
    const double along = p.x * d.x + p.y * d.y;
    if (std::isfinite(along)) at.push_back(along);
}

// The crossings of the line with every side of the closed figures, sorted.
void Crossings(const std::vector<std::vector<DlPoint>> &figures, DlPoint d, DlPoint n, double offset, std::vector<double> &at) {
    // The list is emptied but keeps its memory for the next line. All figures put their crossings
    // into the same list, so a figure inside another one cuts a hole.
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
    // The sweep works in the caller's scratch and holds only a reference to it, so the scratch
    // must outlive the sweep and serve no second one meanwhile. The sides are copied; the figures
    // are needed only during construction.
    HorizontalSweep(const std::vector<std::vector<DlPoint>> &figures, AreaScratch &scratch) : s_(scratch) {
        s_.sides.clear();
        for (const auto &figure : figures) {
            for (size_t i = 0; i < figure.size(); ++i) {
                // The last corner joins the first. A figure that repeats its first point adds a
                // side of no length, which is dropped as level.
                const DlPoint a = figure[i], b = figure[(i + 1) % figure.size()];
                // Level sides and sides with an end not finite never cross.
                if (!Finite(a) || !Finite(b) || a.y == b.y) continue;
                s_.sides.push_back({a, b, std::min(a.y, b.y), std::max(a.y, b.y)});
            }
        }
        // Sides stay in figure order, and byHigh lists their numbers by falling upper end, so At
        // can take up new sides by moving one index forward.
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
        // Erasing keeps the order of the rest, so `active` stays sorted by side number, as the
        // merge below requires.
        std::erase_if(s_.active, done);
        s_.entering.clear();
        // next_ never goes back, which is why y must not rise between calls: a side passed or
        // dropped once is not found again. Callers may skip heights, though; a side lying wholly
        // between two calls is taken from the list and not entered.
        while (next_ < s_.byHigh.size() && s_.sides[s_.byHigh[next_]].high >= y) {
            const uint32_t i = s_.byHigh[next_++];
            if (!done(i)) s_.entering.push_back(i);
        }
        if (!s_.entering.empty()) {
            // Entering sides come in order of height and must be sorted by number before the
            // merge. Merging and swapping leaves the long active list sorted without sorting it
            // anew for each line.
            std::sort(s_.entering.begin(), s_.entering.end());
            s_.merged.clear();
            std::merge(s_.active.begin(), s_.active.end(), s_.entering.begin(), s_.entering.end(), std::back_inserter(s_.merged));
            std::swap(s_.active, s_.merged);
        }
        s_.crossings.clear();
        for (const uint32_t i : s_.active) AddCrossing(s_.sides[i].a, s_.sides[i].b, {1, 0}, {0, 1}, y, s_.crossings);
        std::sort(s_.crossings.begin(), s_.crossings.end());
        // The result lives in the scratch and holds only until the next call of At.
        return s_.crossings;
    }

private:
    AreaScratch &s_;
    // Position in byHigh of the first side whose upper end the sweep has not yet reached.
    size_t next_ = 0;
};

}  // namespace

std::vector<std::array<DlPoint, 2>> HatchSegments(const HatchSet &hatch, const Rect &bounds, size_t maxLines) {
    std::vector<std::array<DlPoint, 2>> segments;
    AppendHatchSegments(hatch, bounds, maxLines, segments);
    return segments;
}

// For single calls: it makes its own scratch. Code that hatches many areas can call the appending
// form and reuse the memory.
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
        // The line's direction and offset are worked out again from its two ends, as the list does
        // not say which angle a segment came from.
        const DlPoint v{line[1].x - line[0].x, line[1].y - line[0].y};
        const double length = std::hypot(v.x, v.y);
        // Written as a negation so that a NaN length is skipped along with zero; either would
        // spoil the division below.
        if (!(length > 0)) continue;
        const DlPoint d{v.x / length, v.y / length}, n{-d.y, d.x};
        const double offset = line[0].x * n.x + line[0].y * n.y;
        // `from` and `to` are positions along d, the same measure Crossings returns, so the two
        // can be compared directly.
        const double from = line[0].x * d.x + line[0].y * d.y, to = from + length;
        Crossings(figures, d, n, offset, scratch.crossings);
        const std::vector<double> &at = scratch.crossings;
        // Sorted crossings pair up as in and out, so every second gap is left blank. Crossings at
        // 2, 5, 8 and 12 on a line from 0 to 10 give the pieces 2 to 5 and 8 to 10.
        for (size_t i = 0; i + 1 < at.size(); i += 2) {
            const double t0 = std::max(at[i], from), t1 = std::min(at[i + 1], to);
            if (!(t1 > t0)) continue;
            // The point of the line nearest the origin; adding d times a position gives the point
            // at that position.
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
        // The two ends lie on different sides of the edge, so vb - va is not zero. A side can
        // cross both edges: from -1 to 3 through the strip 0 to 2 it crosses at 0.25 and 0.75.
        if ((va < low) != (vb < low)) at[crossings++] = (low - va) / (vb - va);
        if ((va > high) != (vb > high)) at[crossings++] = (high - va) / (vb - va);
        // The low edge is tested first, but a side running from high to low meets the high edge
        // first. Without the swap the outline would double back.
        if (crossings == 2 && at[0] > at[1]) std::swap(at[0], at[1]);
        for (int k = 0; k < crossings; ++k)
            if (std::isfinite(at[k])) points.push_back({a.x + (b.x - a.x) * at[k], a.y + (b.y - a.y) * at[k]});
        // Only the end of each side is added; its start was added as the end of the side before.
        // Each corner within the strip thus appears once.
        if (inside(vb)) points.push_back(b);
    }
    // Fewer than three points enclose no area. They are taken back, and the result 0 tells the
    // caller to record no figure.
    if (points.size() - start < 3) points.resize(start);
    return points.size() - start;
}

}  // namespace

// Like AppendHatchSegmentsInside, but gives outlines as wide as the hatch lines. The points of all
// outlines follow each other in `points`, and each entry added to `counts` says how many belong to
// the next one.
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
        // Each figure is cut on its own, so a hole comes out as an outline next to that of the
        // figure around it and is not subtracted here.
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

// Gives the pattern's set dots as rectangles, runs of neighbouring dots joined. It appends either
// the whole result or nothing: bounds with far too many dots are refused before any work, and too
// many rectangles are withdrawn.
void AppendPatternRects(const PatternCell &cell, const std::vector<std::vector<DlPoint>> &figures, const Rect &bounds,
                        std::vector<Rect> &rects, AreaScratch &scratch, size_t maxRects) {
    const Rect b = Normalized(bounds);
    const double dot = cell.cellSize / 8;
    if (!std::isfinite(dot) || !(dot > 0)) return;
    // Dot columns and rows crossing the bounds; row 0 of a cell is its top,
    // so rows count downwards from the device origin.
    const double firstColumn = std::floor(b.x0 / dot), lastColumn = std::ceil(b.x1 / dot);
    // With y pointing up, row r lies between -r * dot and -(r + 1) * dot. For dots of 2 and bounds
    // from y = 0 to 10 the rows are -5 to -1, and row -5 is the topmost, from 10 down to 8.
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
        // The mask also wraps negative rows the right way (-5 gives 3), which the remainder
        // operator would not, so the pattern runs on unbroken across the origin.
        const auto cellRow = int(int64_t(row) & 7);
        // One line through the middle of the row stands for its full height, so slanted edges come
        // out as steps one dot high. Rows run downwards, which is the order the sweep needs.
        const std::vector<double> &at = sweep.At((top + bottom) / 2);
        for (size_t i = 0; i + 1 < at.size(); i += 2) {
            const double x0 = std::max(at[i], b.x0), x1 = std::min(at[i + 1], b.x1);
            if (!(x1 > x0)) continue;
            // Runs of set dots across [x0, x1).
            for (double column = std::floor(x0 / dot); column * dot < x1; column += 1) {
                if (!cell.IsSet(int(int64_t(column) & 7), cellRow)) continue;
                // Joins the set dots that follow, as far as the figure reaches, so that a full row
                // needs one rectangle rather than one for each dot.
                double end = column + 1;
                while (end * dot < x1 && cell.IsSet(int(int64_t(end) & 7), cellRow)) end += 1;
                // The run is cut to the span, so dots on the figure's edge are drawn in part and
                // do not stick out sideways.
                const double left = std::max(column * dot, x0), right = std::min(end * dot, x1);
                if (right > left) {
                    // At the limit everything this call added is removed again, while rectangles
                    // from earlier calls stay.
                    if (rects.size() - start == maxRects) {
                        rects.resize(start);
                        return;
                    }
                    rects.push_back({left, bottom, right, top});
                }
                // The column at `end` is either not set or beyond the span, so the loop's own step
                // may pass over it.
                column = end;
            }
        }
    }
}

// A lighter form of AppendPatternRects: it gives the stretches each row covers inside the figures
// and leaves the single dots to the reader, who finds them in the cell's row `row & 7`. The number
// of spans then does not grow with the dots across.
void AppendPatternSpans(const PatternCell &cell, const std::vector<std::vector<DlPoint>> &figures, const Rect &bounds,
                        std::vector<PatternSpan> &spans, AreaScratch &scratch, size_t maxSpans) {
    const Rect b = Normalized(bounds);
    const double dot = cell.cellSize / 8;
    if (!std::isfinite(dot) || !(dot > 0)) return;
    const double firstRow = std::floor(-b.y1 / dot), lastRow = std::ceil(-b.y0 / dot);
    // Only rows are stepped through here, so the limits concern rows alone; columns need no such
    // check.
    if (!std::isfinite(firstRow) || !std::isfinite(lastRow) || !(lastRow > firstRow) || !(b.x1 > b.x0) ||
        !Steppable(firstRow) || !Steppable(lastRow) || lastRow - firstRow > double(maxSpans))
        return;
    const size_t start = spans.size();
    HorizontalSweep sweep(figures, scratch);
    for (double row = firstRow; row < lastRow; row += 1) {
        const double top = -row * dot, bottom = top - dot;
        // A row without dots is skipped before asking the sweep, which allows for heights left
        // out.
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

std::vector<std::vector<DlPoint>> DashedPieces(const std::vector<DlPoint> &figure, bool closed,
                                               const std::vector<double> &dashes, size_t maxPieces) {
    PieceList list;
    AppendDashedPieces(figure, closed, dashes, list, maxPieces);
    std::vector<std::vector<DlPoint>> pieces;
    // The pieces lie one after another in list.points, so walking the counts cuts them apart. This
    // relies on the counts adding up to the number of points.
    auto at = list.points.begin();
    for (const size_t count : list.counts) {
        pieces.emplace_back(at, at + ptrdiff_t(count));
        at += ptrdiff_t(count);
    }
    return pieces;
}

void AppendDashedPieces(std::span<const DlPoint> figure, bool closed, std::span<const double> dashes, PieceList &out,
                        size_t maxPieces) {
    std::vector<DlPoint> &points = out.points;
    double period = 0;
    // Negative and non-finite entries add nothing. A sum of zero means the pattern never moves
    // along the line, so such a figure is drawn whole.
    for (double d : dashes) period += std::isfinite(d) && d > 0 ? d : 0;
    // The figure's points, the first again at the end of a closed one.
    const size_t count = figure.size() + (closed && figure.size() > 1 ? 1 : 0);
    const auto point = [&](size_t i) { return i < figure.size() ? figure[i] : figure[0]; };
    const auto addRest = [&](size_t from) {
        for (size_t i = from; i < count; ++i) points.push_back(point(i));
    };
    if (count < 2 || !(period > 0) || dashes.empty()) {
        if (count >= 2) {
            addRest(0);
            out.counts.push_back(count);
        }
        return;
    }
    // Marks what was there before, so that a failure halfway removes only this figure's pieces.
    const size_t startPoints = points.size(), startPieces = out.counts.size();
    // An odd list repeats, on and off swapping, as SVG and Cairo read it.
    const size_t patternSize = dashes.size() % 2 == 1 ? 2 * dashes.size() : dashes.size();
    // Three entries 5, 2, 1 are read as 5 on, 2 off, 1 on, 5 off, 2 on, 1 off. The doubled size is
    // always even, so `on` is true again whenever the index wraps to 0.
    const auto dash = [&](size_t k) { return std::max(dashes[k < dashes.size() ? k : k - dashes.size()], 0.0); };
    size_t index = 0, made = 0;
    double left = dash(0);  // of the current dash or gap
    bool on = true;
    size_t piece = points.size();  // where the piece being drawn begins
    points.push_back(point(0));
    for (size_t i = 0; i + 1 < count; ++i) {
        const DlPoint a = point(i), b = point(i + 1);
        const double length = std::hypot(b.x - a.x, b.y - a.y);
        // A length that is not finite gives no places for dashes, so the whole figure is dropped,
        // including the dashes already made.
        if (!std::isfinite(length)) {
            points.resize(startPoints);
            out.counts.resize(startPieces);
            return;
        }
        double done = 0;
        // `left` carries over from side to side, so dashes bend round corners. On a side of 10
        // with dashes 3 and gaps 2 the cuts are at 3, 5 and 8; the last gap ends exactly at the
        // corner and changes over on the next side.
        while (length - done > left) {
            done += left;
            const double t = done / length;
            const DlPoint p{a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t};
            if (on) {
                points.push_back(p);
                out.counts.push_back(points.size() - piece);
                piece = points.size();
                // One piece is held back for the rest of the line: with a limit of 10 the ninth
                // dash is followed by a tenth piece that runs to the end.
                if (++made + 1 >= maxPieces) {
                    // Too fine to draw dash by dash: the rest is one line.
                    points.push_back(p);
                    addRest(i + 1);
                    out.counts.push_back(points.size() - piece);
                    return;
                }
            } else {
                points.push_back(p);  // a dash begins (nothing is left of a gap)
            }
            on = !on;
            index = index + 1 == patternSize ? 0 : index + 1;
            left = dash(index);
        }
        left -= length - done;
        if (on) points.push_back(b);
    }
    // A dash still open at the end is closed here. Otherwise points not yet counted are removed,
    // so that points and counts keep agreeing.
    if (on && points.size() - piece >= 2) out.counts.push_back(points.size() - piece);
    else points.resize(piece);
}

// ---- fonts and text ----

FontChoice MapFont(std::string_view declared) {
    // Expects "family:face". Without a colon the whole text serves as both, so "Times Bold" is an
    // unknown family whose words then lead to the bold serif face.
    const size_t colon = declared.find(':');
    const std::string family = zcommon::AsciiLowered(Trim(colon == std::string_view::npos ? declared : declared.substr(0, colon)));
    const std::string_view face = colon == std::string_view::npos ? declared : declared.substr(colon + 1);
    const std::vector<std::string> words = Words(face);
    // Compares whole words: "Monotype" does not count as "mono".
    const auto has = [&](std::string_view w) { return std::find(words.begin(), words.end(), w) != words.end(); };

    // Metrics of the installed families, as fractions of the em.
    const FontChoice sans{"Liberation Sans", "Arial", "sans-serif", false, false, false, 1, 0.688, 0.905, 0.212};
    const FontChoice serif{"Liberation Serif", "Times New Roman", "serif", false, false, false, 1, 0.655, 0.891, 0.216};
    const FontChoice mono{"Liberation Mono", "Courier New", "monospace", false, false, false, 1, 0.659, 0.833, 0.300};
    FontChoice script = serif;
    script.italic = true;

    FontChoice choice = sans;
    if (family == "roman") choice = serif;
    else if (family == "modern") choice = mono;
    else if (family == "script") choice = script;
    else if (family != "swiss") {
        // A family we do not know: the face's own name may still tell.
        if (has("courier") || has("mono") || has("modern")) choice = mono;
        else if (has("times") || has("tms") || has("roman") || has("serif")) choice = serif;
        else if (has("script")) choice = script;
    }
    // These come from the face even when the family was known: "swiss:Helvetica-Narrow-Bold" gives
    // the sans family, bold and narrow. Script is the serif family made italic, so the italic flag
    // is added to and never cleared.
    choice.bold = has("bold");
    choice.italic = choice.italic || has("italic") || has("oblique");
    choice.narrow = has("narrow");
    // Narrow faces are the regular face squeezed, in the metafile too (by
    // the font's logical width), so no narrow face need be installed.
    if (choice.narrow) choice.widthScale = 0.82;
    return choice;
}

namespace {

// The table holds four faces for each family, in the order regular, bold, italic, bold italic;
// bold italic serif is 4 + 1 + 2 = 7. The family is known by the exact names MapFont sets, and any
// other name is measured as sans.
const FaceAdvances &AdvancesOf(const FontChoice &font) {
    int family = 0;  // sans
    if (font.family == "Liberation Serif") family = 1;
    else if (font.family == "Liberation Mono") family = 2;
    return kFaceAdvances[family * 4 + (font.bold ? 1 : 0) + (font.italic ? 2 : 0)];
}

}  // namespace

// The width of the full face: widthScale is not applied, so a narrow font still has to be
// multiplied by it.
double CharAdvanceEm(const FontChoice &font, uint8_t byte) {
    const FaceAdvances &face = AdvancesOf(font);
    return double(face.advances[byte]) / double(face.unitsPerEm);
}

// Adds up whole font units and divides once, so long texts gather no rounding error. One byte
// counts as one character, so the text must be measured before Cp1252ToUtf8 turns some characters
// into several bytes.
double TextAdvanceEm(const FontChoice &font, std::string_view text) {
    const FaceAdvances &face = AdvancesOf(font);
    int64_t units = 0;
    for (char c : text) units += face.advances[static_cast<uint8_t>(c)];
    return double(units) / double(face.unitsPerEm);
}

double AverageCharWidthEm(const FontChoice &font) {
    const FaceAdvances &face = AdvancesOf(font);
    return double(face.averageWidth) / double(face.unitsPerEm);
}

// Taken from the window's height, not from its larger side as widths and markers are: a window 66
// high gives 2. A window without height counts as 1.
double DefaultCharHeight(const Rect &window) {
    const Rect n = Normalized(window);
    const double h = n.y1 - n.y0;
    return (std::isfinite(h) && h > 0 ? h : 1.0) / 33;
}

char32_t Cp1252ToUnicode(uint8_t byte) {
    static constexpr char16_t kHigh[32] = {
        0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
        0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
        0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};
    // Only these 32 bytes differ from their Unicode numbers. The five that the code page leaves
    // undefined, such as 0x81, keep their own number.
    if (byte >= 0x80 && byte <= 0x9F) return kHigh[byte - 0x80];
    return byte;
}

std::string Cp1252ToUtf8(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        const char32_t u = Cp1252ToUnicode(static_cast<uint8_t>(c));
        if (u < 0x80) {
            out += char(u);
        } else if (u < 0x800) {
            // Two bytes reach up to 0x7FF: 0xE9 becomes C3 A9.
            out += char(0xC0 | (u >> 6));
            out += char(0x80 | (u & 0x3F));
        } else {
            // Three bytes suffice for the rest, since the table's largest value is 0x2122. Byte
            // 0x80, the euro sign 0x20AC, becomes E2 82 AC.
            out += char(0xE0 | (u >> 12));
            out += char(0x80 | ((u >> 6) & 0x3F));
            out += char(0x80 | (u & 0x3F));
        }
    }
    return out;
}

// ---- arcs ----

namespace {

// Keeps a tiny tolerance from asking for endless points.
constexpr int kMaxArcPoints = 4096;

// Points of a whole turn that keep the chord within `tolerance` of a curve
// whose largest radius is `radius`.
int PointsPerTurn(double radius, double tolerance) {
    // Here the formula below would have no sensible angle. The negation sends a NaN tolerance this
    // way too.
    if (!(tolerance > 0) || tolerance >= radius) return 8;
    // A chord over the angle s strays from the circle by radius * (1 - cos(s / 2)), solved here
    // for s. Radius 100 and tolerance 1 give about 0.283, so 23 points for a turn.
    const double step = 2 * std::acos(1 - tolerance / radius);
    const double n = std::ceil(2 * kPi / step);
    return int(std::clamp(n, 8.0, double(kMaxArcPoints)));
}

DlPoint Minus(DlPoint a, DlPoint b) { return {a.x - b.x, a.y - b.y}; }

}  // namespace

// a and b are vectors from the centre to the ends of two half axes, which need not be at right
// angles. The curve starts at centre + a and moves towards centre + b. The first point is not
// repeated, and bad or empty input gives no points.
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
    // The box is read as two points, the ends of the two axes, and not as opposite corners.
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
    // The limit is relative to the axes' lengths, so very small arcs are not taken for flat ones.
    // The negation counts a NaN as flat and so avoids the division by det.
    const bool flat = !(std::fabs(det) > 1e-12 * std::hypot(u.x, u.y) * std::hypot(v.x, v.y));
    const auto parameter = [&](DlPoint w) {
        if (flat) return std::atan2(w.y, w.x);
        // Cramer's rule for w = alpha * u + beta * v. With u = (2, 0), v = (0, 1) and w = (2, 1)
        // both come out as 1, so t is 45 degrees, while the plain angle of w is about 27. Only the
        // direction of w matters, not its length.
        const double alpha = (w.x * v.y - w.y * v.x) / det;
        const double beta = (u.x * w.y - u.y * w.x) / det;
        return alpha == 0 && beta == 0 ? 0.0 : std::atan2(beta, alpha);
    };
    // Start and end are used as vectors from the centre, unlike the axis ends, which had the
    // centre subtracted above.
    const double t0 = parameter(arc.start);
    double sweep = parameter(arc.end) - t0;
    if (!std::isfinite(sweep)) return points;
    // The arc always runs with growing t: from 90 to -90 degrees the difference of -180 becomes
    // 180. Equal start and end give a whole turn.
    if (sweep <= 1e-12) sweep += 2 * kPi;
    // A start of 180 and an end of -180 degrees differ by a full negative turn, which the line
    // above brings only to zero; that too is drawn as a whole turn.
    if (sweep <= 1e-12) sweep = 2 * kPi;

    const int perTurn = PointsPerTurn(radius, tolerance);
    // The arc takes its share of a turn's points, and at least one segment: a quarter at 24 points
    // a turn gets 6.
    const int segments = std::clamp(int(std::ceil(sweep / (2 * kPi) * perTurn)), 1, kMaxArcPoints);
    points.reserve(size_t(segments) + 1);
    // The loop includes `segments`, so both ends are in the list, one point more than there are
    // segments. After a whole turn the last point meets the first again, unlike in FlattenEllipse.
    for (int i = 0; i <= segments; ++i) {
        const double t = t0 + sweep * i / segments;
        points.push_back({c.x + u.x * std::cos(t) + v.x * std::sin(t), c.y + u.y * std::cos(t) + v.y * std::sin(t)});
    }
    return points;
}

}  // namespace qzgdi::style
