// The canvas interface of the players: the picture walker replays a
// recording, keeps the attribute state and hands each drawing primitive with
// its resolved attributes (zplayers/style.h) to a Canvas. A player implements
// Canvas and calls WalkPicture; it never interprets attribute records itself,
// so all players agree on what a picture means.
//
// Everything here is in device units, y up, as the recording holds them.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "zrecording/recording.h"
#include "zplayers/style.h"

namespace qzgdi::style {

// ---- the walker ----

struct Stroke {
    Color color;
    double width = 0;            // device units; 0 = hairline (thinnest the output draws)
    std::vector<double> dashes;  // device units, on/off; empty = solid
};

struct Fill {
    FillKind kind = FillKind::Solid;  // never Empty: empty fills are not handed on
    Color color;
    PatternCell pattern;  // for Pattern
    HatchSet hatch;       // for Hatch
    // Opaque background mode: the gaps of a pattern or hatch are painted in
    // `background` (index 8) first; otherwise they show what lies beneath.
    bool opaque = false;
    Color background;
};

using Figure = std::vector<DlPoint>;

// Lines, areas and markers. Fills always use the even-odd rule.
struct PathItem {
    std::vector<Figure> figures;
    bool closed = false;  // every figure closed (areas, marker outlines)
    std::optional<Fill> fill;
    std::optional<Stroke> stroke;
    Mix mix = Mix::Overpaint;
};

struct TextItem {
    std::string text;  // as recorded (code page 1252)
    std::string utf8;  // the same text in UTF-8
    DlPoint position;  // the alignment point
    FontChoice font;
    double emSize = 1;        // device units: char height / font.capHeight
    DlPoint baseDir{1, 0};    // unit vector along the baseline
    DlPoint upDir{0, 1};      // unit vector of the up direction, before shear
    double shear = 0;         // tops move by shear x height along baseDir
    HAlign align = HAlign::Left;
    // The baseline lies at position + upDir * baselineShift (device units):
    // 0 for baseline alignment, -ascent for top, and so on.
    double baselineShift = 0;
    // DlTextFitted: the text's advance is stretched (or squeezed) to this
    // width along the baseline; 0 for DlText.
    double fittedWidth = 0;
    Color color;
    bool opaque = false;  // background mode opaque: the text cell is painted first
    Color background;
    Mix mix = Mix::Overpaint;
};

// A block of image rows, resolved to colours. Pixel (0, 0) lies at the
// rectangle's first corner (x0, y0), pixel (width, height) at (x1, y1).
struct ImageItem {
    Rect rect;
    int32_t width = 0, height = 0;
    std::vector<Color> pixels;  // width * height, rows top first
    Mix mix = Mix::Overpaint;
};

struct PictureFrame {
    Rect window;  // normalised, usable
    Look look = Look::Paper;
    Color background;  // page colour
};

class Canvas {
public:
    virtual ~Canvas();
    virtual void Begin(const PictureFrame &frame) = 0;
    // Everything drawn after this is clipped to `clip` (normalised, inside the
    // window; may be empty). Called once after Begin with the window itself,
    // then for each viewing window (one that is not finite or has no area
    // gives the whole window back).
    virtual void Clip(const Rect &clip) = 0;
    virtual void Path(const PathItem &item) = 0;
    virtual void Text(const TextItem &item) = 0;
    virtual void Image(const ImageItem &item) = 0;
    virtual void End() = 0;
};

struct WalkOptions {
    Look look = Look::Paper;
    // A host's colour table for the base palette (Palette::SetColorTable); empty: none.
    std::vector<Color> colorTable;
    // Largest distance of flattened arcs from the true curve, as a fraction
    // of the window's larger side.
    double arcTolerance = 1.0 / 4000;
    // The page the window is fitted on (MapWindowToPage), in the output's
    // pixels; 0 when not known. An image with more pixels than the page
    // shows is handed on sampled down to `imageDetail` pixels per page pixel
    // each way, so that its cost follows what can be seen, not the size a
    // picture declares. A raster output shows one (two keep a margin for its
    // own sampling); outputs that are zoomed or printed keep kVectorDetail.
    double pageWidth = 0, pageHeight = 0;
    double imageDetail = 2;
    // 768 dpi on a 96 dpi page: beyond what a printer or a zoom shows of an image.
    static constexpr double kVectorDetail = 8;
    // The pixels all the images of a picture hand on (two 4096 x 4096
    // blocks) before those that follow are sampled more coarsely.
    size_t imageBudget = size_t(2) * 4096 * 4096;
    // Asked between records (every kStopCheckInterval of them): true ends the
    // walk there, as when memory runs out, so that a caller's time limit or
    // stop holds while a long picture is drawn. Unset: never asked.
    std::function<bool()> stop;
    static constexpr size_t kStopCheckInterval = 16;
};

// The window the picture shows: the first usable DlSetWindow, else the
// picture frame, else the bounds of what is drawn, else 0 0 1 1.
Rect PictureWindow(RecordSpan picture);

// The picture's name: the description its first DlBeginPicture recorded
// (code page 1252), as UTF-8; empty when it has none.
std::string PictureName(RecordSpan picture);
// Some item of `picture` may be underpainted: it records a mix mode that says so.
bool MayUnderpaint(RecordSpan picture);
// Some item of `picture` may be blended with what lies beneath it: it
// records a mix mode of OR or XOR.
bool MayBlend(RecordSpan picture);

// Replays `picture` into `canvas`: Begin, Clip, the primitives in order, End.
// Never throws: when memory runs out, or `options.stop` answers true, it
// stops there, ends the canvas's picture as it stands and answers false.
[[nodiscard]] bool WalkPicture(RecordSpan picture, Canvas &canvas, const WalkOptions &options = {});

}  // namespace qzgdi::style
