// What the recorded codes look like, shared by every player (EMF, SVG, Cairo).
//
// These are the meaning tables: palette looks, dash patterns, marker shapes,
// fill patterns and hatches, font mapping, text metrics, arc flattening. The
// picture walker (zplayers/canvas.h) applies them for every player.
//
// Everything here is in device units, y up, as the recording holds them.
// Players map the picture window onto their page with MapWindowToPage.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "zrecording/recording.h"

namespace qzgdi::style {

// ---- colour ----

struct Color {
    uint8_t red = 0, green = 0, blue = 0;
    bool operator==(const Color &) const = default;
};

// Paper look: white page; index 7 (neutral) and 8 (background) of the base
// palette draw black and white. Screen look: black page, palette as sent.
enum class Look { Paper, Screen };

// The colour of entry `index` (0 to 80) of the filter's base palette; black
// outside that range.
Color BasePaletteColor(int32_t index);

// The device palette as DlSetPalette calls leave it. Starts as the base
// palette. A call that sets entries 0 to 80 at once sends the base palette;
// entries written by any other call (image palettes) are drawn as sent, in
// either look.
class Palette {
public:
    static constexpr int32_t kSize = 256;
    explicit Palette(Look look = Look::Paper);
    void Set(int32_t first, std::span<const Rgb> colors);
    void Set(int32_t first, std::initializer_list<Rgb> colors) { Set(first, std::span(colors.begin(), colors.size())); }
    // A host's colour table (a profile's Color entries): entry i is drawn for
    // index i where the base palette stands, in either look. Image palettes
    // are drawn as sent.
    void SetColorTable(std::span<const Color> table);
    // The colour drawn for a palette index. Indices outside 0..255 draw as
    // the neutral colour (index 7).
    Color Resolve(int32_t index) const;
    // The page colour and the colour of opaque gaps: index 8.
    Color Background() const { return Resolve(8); }
    Look look() const { return look_; }

private:
    std::array<Color, kSize> entries_{};
    std::array<bool, kSize> fromBase_{};
    std::array<Color, kSize> table_{};
    size_t tableSize_ = 0;
    Look look_;
};

// The page colour of a look (white for paper, black for screen).
Color PageColor(Look look);

// ---- mix ----

enum class Mix {
    Overpaint,   // 3, and every unknown code
    Or,          // 7: OR of colour indices; approximated by the lighter colour
    Underpaint,  // 12: drawn beneath what is already there
    Xor,         // 6: exclusive-or; approximated by the colour difference
};
Mix MixFromCode(int32_t code);

// ---- picture geometry ----

// The window with its corners in order (x0 <= x1, y0 <= y1). NaN or infinite
// values give an empty rectangle at the origin.
Rect Normalized(const Rect &r);
// Finite, width and height > 0, in proportion (neither side a millionth of
// the other) and of a size a page can show (larger side 1e-9 to 1e15).
bool IsUsable(const Rect &r);
double LargerSide(const Rect &window);

// The size of the output page in pixels (or points): `width`/`height` as
// asked, 0 meaning "follow the other one"; both 0: the larger side of the
// window is 5 inches at `dpi`.
struct PageSize {
    double width = 0, height = 0;
};
PageSize FitPage(const Rect &window, double width, double height, double dpi);

// The affine map from device units (y up) to page units (y down): the window
// centred on the page, scaled to fit, aspect ratio kept.
struct PageMapping {
    double scale = 1;      // page units per device unit
    double originX = 0;    // page x of device x = 0
    double originY = 0;    // page y of device y = 0
    DlPoint ToPage(DlPoint p) const { return {originX + p.x * scale, originY - p.y * scale}; }
};
PageMapping MapWindowToPage(const Rect &window, double pageWidth, double pageHeight);

// ---- lines ----

// The width that DlSetLineWidth(1) stands for: 1/500 of the window's larger side.
double NominalWidth(const Rect &window);

// On/off lengths in device units for a line style code (1 solid gives an
// empty list; unknown codes are solid). Lengths grow with `width` (device
// units) but never fall below those of the nominal width.
std::vector<double> DashPattern(int32_t code, double width, double nominalWidth);

// ---- markers ----

// 1/64 of the window's larger side.
double DefaultMarkerSize(const Rect &window);

// A marker symbol as figures relative to its centre, `size` across.
// `strokes` are drawn as lines (closed outlines repeat their first point) at
// the nominal width; `fills` are filled polygons.
struct MarkerShape {
    std::vector<std::vector<DlPoint>> strokes;
    std::vector<std::vector<DlPoint>> fills;
};
MarkerShape MarkerGeometry(int32_t code, double size);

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

// ---- dashes as geometry ----

// The pieces of `figure` that `dashes` (on/off lengths) draw, the pattern
// starting afresh at the figure's first point, as every output strokes
// dashes; a closed figure's closing side is dashed too. At most `maxPieces`
// pieces: past that the rest of the figure is one piece (drawn solid).
std::vector<std::vector<DlPoint>> DashedPieces(const std::vector<DlPoint> &figure, bool closed,
                                               const std::vector<double> &dashes, size_t maxPieces = 100000);
// Pieces of lines one after another: piece i is the counts[i] points of
// `points` after those of the pieces before it.
struct PieceList {
    std::vector<DlPoint> points;
    std::vector<size_t> counts;
    void clear() { points.clear(), counts.clear(); }
};
// DashedPieces appended to `out` (nothing appended where DashedPieces gives none).
void AppendDashedPieces(std::span<const DlPoint> figure, bool closed, std::span<const double> dashes, PieceList &out,
                        size_t maxPieces = 100000);

// ---- fonts and text ----

// An installed family chosen for a declared "Family:Face" name, plus the
// metrics the players place text with (fractions of the em). Each installed
// family is the metric twin of a common Windows face, which the metafile
// names, so that text takes the same room in every output.
struct FontChoice {
    std::string family;       // e.g. "Liberation Sans"
    std::string windowsFace;  // e.g. "Arial": the face of the same metrics on Windows hosts
    std::string generic;      // CSS generic family: "sans-serif", "serif", "monospace"
    bool bold = false, italic = false, narrow = false;
    double widthScale = 1;    // horizontal scale of the glyphs (narrow faces: 0.82)
    double capHeight = 0.73;  // height of capital letters
    double ascent = 0.9;      // top line above the baseline
    double descent = 0.21;    // bottom line below the baseline
};
// Swiss (and unknown families) -> Liberation Sans (Arial); Roman -> Liberation
// Serif (Times New Roman); Modern -> Liberation Mono (Courier New); Script ->
// Liberation Serif italic (no script face is common to every host, and the
// text must keep its length). The face's words Bold, Italic (or Oblique) and
// Narrow, any case, set weight, slant and width (no narrow family is
// installed: narrow faces are drawn horizontally scaled).
FontChoice MapFont(std::string_view declared);

// The advance of one code page 1252 character, in ems, before the font's
// width scale, from the face's own metrics (no kerning: no player kerns).
double CharAdvanceEm(const FontChoice &font, uint8_t byte);
// The sum of the characters' advances of `text` (code page 1252), in ems.
double TextAdvanceEm(const FontChoice &font, std::string_view text);
// The face's average character width in ems, as Windows faces state it: the
// width a font's logical width (lfWidth) is measured against.
double AverageCharWidthEm(const FontChoice &font);

// 1/33 of the window's height.
double DefaultCharHeight(const Rect &window);

// Text bytes are Windows code page 1252.
char32_t Cp1252ToUnicode(uint8_t byte);
std::string Cp1252ToUtf8(std::string_view text);

enum class HAlign { Left, Centre, Right };  // codes 0 and 1, 2, 3

// ---- arcs ----

// The closed ellipse centre + a cos t + b sin t, t from 0 to 2 pi, as
// polygon points (first point not repeated). `tolerance` is the largest
// distance from the true curve, in device units. Degenerate or non-finite
// input gives no points; at most 4096 points.
std::vector<DlPoint> FlattenEllipse(DlPoint centre, DlPoint a, DlPoint b, double tolerance);
// DlFullArc: conjugate half-axes (box x1,y1) - centre and (box x2,y2) - centre.
std::vector<DlPoint> FlattenFullArc(const rec::FullArc &arc, double tolerance);
// DlArc: t increasing from the start vector's parameter to the end vector's
// (a whole turn when they coincide); start and end points included.
std::vector<DlPoint> FlattenArc(const rec::Arc &arc, double tolerance);

// ---- images ----

// Small images are embedded at a whole multiple of their size so that readers
// do not smooth them into a blur. What that adds is bounded for the whole
// picture, so that a file of many tiny images cannot make a huge output: once
// the budget is spent, images are embedded at their own size.
class UpscaleBudget {
public:
    static constexpr size_t kPixels = size_t(1) << 24;
    // True when `pixels` more may be embedded; they are then counted.
    bool Take(size_t pixels) {
        if (pixels > left_) return false;
        left_ -= pixels;
        return true;
    }

private:
    size_t left_ = kPixels;
};

}  // namespace qzgdi::style
