// The meaning tables every player shares: colours, lines, markers, fills,
// fonts and arcs. The picture walker lives in picture_walker.cpp.
#include "zplayers/style.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <numbers>

#include "zcommon/ascii.h"
#include "zcommon/base_palette.h"
namespace qzgdi::style {

namespace {

constexpr double kPi = std::numbers::pi;

uint8_t ClampChannel(int32_t v) { return uint8_t(std::clamp(v, 0, 255)); }

bool Finite(DlPoint p) { return std::isfinite(p.x) && std::isfinite(p.y); }

std::vector<DlPoint> RegularPolygon(double radius, int corners, double startAngle) {
    std::vector<DlPoint> points;
    for (int i = 0; i < corners; ++i) {
        const double t = startAngle + 2 * kPi * i / corners;
        points.push_back({radius * std::cos(t), radius * std::sin(t)});
    }
    return points;
}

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
        lines.push_back({{-d.x, -d.y}, d});
    }
    return lines;
}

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
        if (std::isalnum(static_cast<unsigned char>(c))) {
            word += zcommon::AsciiLower(c);
        } else if (!word.empty()) {
            words.push_back(word);
            word.clear();
        }
    }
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

Palette::Palette(Look look) : look_(look) {
    for (int32_t i = 0; i < zcommon::kBasePaletteSize; ++i) {
        entries_[size_t(i)] = BasePaletteColor(i);
        fromBase_[size_t(i)] = true;
    }
}

void Palette::Set(int32_t first, std::span<const Rgb> colors) {
    const bool base = first == 0 && colors.size() >= size_t(zcommon::kBasePaletteSize);
    for (size_t k = 0; k < colors.size(); ++k) {
        const int64_t index = int64_t(first) + int64_t(k);
        if (index < 0) continue;
        if (index >= kSize) break;
        const Rgb &c = colors[k];
        entries_[size_t(index)] = {ClampChannel(c.red), ClampChannel(c.green), ClampChannel(c.blue)};
        fromBase_[size_t(index)] = base;
    }
}

Color Palette::Resolve(int32_t index) const {
    if (index < 0 || index >= kSize) index = 7;
    if (look_ == Look::Paper && fromBase_[size_t(index)]) {
        if (index == 7) return {0, 0, 0};
        if (index == 8) return {255, 255, 255};
    }
    return entries_[size_t(index)];
}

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
    if (!std::isfinite(r.x0) || !std::isfinite(r.y0) || !std::isfinite(r.x1) || !std::isfinite(r.y1)) return {};
    return {std::min(r.x0, r.x1), std::min(r.y0, r.y1), std::max(r.x0, r.x1), std::max(r.y0, r.y1)};
}

bool IsUsable(const Rect &r) {
    const Rect n = Normalized(r);
    const double w = n.x1 - n.x0, h = n.y1 - n.y0;
    if (!std::isfinite(w) || !std::isfinite(h) || !(w > 0) || !(h > 0)) return false;
    // Sides out of all proportion leave no room for a drawing on any page.
    const double larger = std::max(w, h), smaller = std::min(w, h);
    return smaller >= larger * 1e-6 && larger >= 1e-9 && larger <= 1e15;
}

double LargerSide(const Rect &window) {
    const Rect n = Normalized(window);
    const double side = std::max(n.x1 - n.x0, n.y1 - n.y0);
    return std::isfinite(side) && side > 0 ? side : 1.0;
}

PageSize FitPage(const Rect &window, double width, double height, double dpi) {
    const Rect n = IsUsable(window) ? Normalized(window) : Rect{0, 0, 1, 1};
    const double w = n.x1 - n.x0, h = n.y1 - n.y0;
    if (!std::isfinite(dpi) || dpi <= 0) dpi = 96;
    if (!std::isfinite(width) || width < 0) width = 0;
    if (!std::isfinite(height) || height < 0) height = 0;
    PageSize size{width, height};
    if (width <= 0 && height <= 0) {
        const double larger = 5 * dpi;
        size = w >= h ? PageSize{larger, larger * h / w} : PageSize{larger * w / h, larger};
    } else if (height <= 0) {
        size.height = width * h / w;
    } else if (width <= 0) {
        size.width = height * w / h;
    }
    constexpr double kMaxSide = 32767;
    size.width = std::clamp(size.width, 1.0, kMaxSide);
    size.height = std::clamp(size.height, 1.0, kMaxSide);
    return size;
}

PageMapping MapWindowToPage(const Rect &window, double pageWidth, double pageHeight) {
    const Rect n = IsUsable(window) ? Normalized(window) : Rect{0, 0, 1, 1};
    const double w = n.x1 - n.x0, h = n.y1 - n.y0;
    PageMapping m;
    m.scale = std::min(pageWidth / w, pageHeight / h);
    if (!std::isfinite(m.scale) || m.scale <= 0) m.scale = 1;
    m.originX = (pageWidth - w * m.scale) / 2 - n.x0 * m.scale;
    m.originY = (pageHeight - h * m.scale) / 2 + n.y1 * m.scale;
    return m;
}

// ---- lines ----

double NominalWidth(const Rect &window) { return LargerSide(window) / 500; }

std::vector<double> DashPattern(int32_t code, double width, double nominalWidth) {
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
    if (!std::isfinite(size) || size <= 0) return shape;
    const double r = size / 2;
    switch (code) {
    case 1: shape.fills.push_back(RegularPolygon(r / 4, 12, 0)); break;
    case 2: shape.strokes = Spokes(r, {0, 90}); break;
    case 4: shape.strokes.push_back(ClosedOutline(RegularPolygon(r, 24, 0))); break;
    case 5: shape.strokes = Spokes(r * std::numbers::sqrt2, {45, 135}); break;
    case -6: shape.fills.push_back({{-r, -r}, {r, -r}, {r, r}, {-r, r}}); break;
    case -7: shape.fills.push_back({{0, r}, {-r, 0}, {0, -r}, {r, 0}}); break;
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
    if (index < 1 || index > 7) index = 1;
    PatternCell cell;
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
    if (index == -13 || index == -14) {
        hatch.spacing = side / 40;
        hatch.width = 2 * NominalWidth(window);
    }
    return hatch;
}

std::vector<std::array<DlPoint, 2>> HatchSegments(const HatchSet &hatch, const Rect &bounds, size_t maxLines) {
    std::vector<std::array<DlPoint, 2>> segments;
    const Rect b = Normalized(bounds);
    if (!std::isfinite(hatch.spacing) || hatch.spacing <= 0 || maxLines == 0) return segments;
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
        const double count = last - first + 1;
        const double step = std::max(1.0, std::ceil(count / double(maxLines)));
        for (double k = first; k <= last; k += step) {
            const double offset = k * hatch.spacing;
            const DlPoint base{n.x * offset, n.y * offset};
            segments.push_back({DlPoint{base.x + d.x * dMin, base.y + d.y * dMin},
                                DlPoint{base.x + d.x * dMax, base.y + d.y * dMax}});
        }
    }
    return segments;
}

// ---- fonts and text ----

FontChoice MapFont(std::string_view declared) {
    const size_t colon = declared.find(':');
    const std::string family = zcommon::AsciiLowered(Trim(colon == std::string_view::npos ? declared : declared.substr(0, colon)));
    const std::string_view face = colon == std::string_view::npos ? declared : declared.substr(colon + 1);
    const std::vector<std::string> words = Words(face);
    const auto has = [&](std::string_view w) { return std::find(words.begin(), words.end(), w) != words.end(); };

    // Metrics of the installed families, as fractions of the em.
    const FontChoice sans{"Liberation Sans", "sans-serif", false, false, false, 1, 0.688, 0.905, 0.212};
    const FontChoice serif{"Liberation Serif", "serif", false, false, false, 1, 0.655, 0.891, 0.216};
    const FontChoice mono{"DejaVu Sans Mono", "monospace", false, false, false, 1, 0.729, 0.928, 0.236};
    const FontChoice script{"DejaVu Serif", "cursive", false, true, false, 1, 0.729, 0.928, 0.236};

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
    choice.bold = has("bold");
    choice.italic = choice.italic || has("italic") || has("oblique");
    choice.narrow = has("narrow");
    if (choice.narrow) choice.widthScale = 0.82;
    return choice;
}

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
            out += char(0xC0 | (u >> 6));
            out += char(0x80 | (u & 0x3F));
        } else {
            out += char(0xE0 | (u >> 12));
            out += char(0x80 | ((u >> 6) & 0x3F));
            out += char(0x80 | (u & 0x3F));
        }
    }
    return out;
}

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
