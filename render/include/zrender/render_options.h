// Options shared by the players of zrender (Cairo and SVG).
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "zplayers/canvas.h"

namespace zrender {

struct RenderOptions {
    // Output size in pixels (PDF and PostScript: pixels at `dpi`, so points =
    // pixels x 72 / dpi). 0 follows the other side's aspect ratio; both 0: the
    // picture is 5 inches across its larger side (480 pixels at 96 dpi). The
    // picture is centred on the page, aspect ratio kept.
    int width = 0, height = 0;
    double dpi = 96;
    // The page colour and its opacity (0: no page at all; PNG then has an
    // alpha channel, SVG and PDF no page fill).
    qzgdi::style::Color background{255, 255, 255};
    uint8_t backgroundAlpha = 255;
    // The look (paper: neutral colour black, background colour white;
    // screen: the palette as sent); unset: DecideLook's rule.
    std::optional<qzgdi::style::Look> look;
    // A host's colour table for the base palette (a profile's Color entries); empty: none.
    std::vector<qzgdi::style::Color> colorTable;
    // Asked now and then while the picture is drawn: true stops the drawing
    // there (a caller's time limit), and the player fails.
    std::function<bool()> stop;
    // The largest PDF or PostScript document to make (0: no limit): past it
    // the player fails with kDocumentTooLarge as soon as it gets there, not
    // once the document is whole (Cairo writes a PostScript page out only
    // at its end).
    uint64_t maxDocumentBytes = 0;
};

// The one rule every output follows: the look asked for, else the screen
// look on a dark page (Rec. 709 luma below 80 of 255) and the paper look on
// light and mid-grey pages and on a transparent one.
qzgdi::style::Look DecideLook(const qzgdi::style::Color &background, uint8_t alpha,
                              std::optional<qzgdi::style::Look> asked);
// DecideLook for an opaque page and no look asked for.
qzgdi::style::Look LookFor(const qzgdi::style::Color &background);
// The look of these options.
qzgdi::style::Look LookOf(const RenderOptions &options);

// The error of a picture that memory ran out for (the players never throw).
inline constexpr char kOutOfMemory[] = "not enough memory to draw the picture";
// The error of a document past RenderOptions::maxDocumentBytes.
inline constexpr char kDocumentTooLarge[] = "the document would be larger than the most it may be";

// The warning of a picture whose text the font rasterisers cannot make
// (an em below 1/1000 or above 10000 pixels, or stretched more than 500
// times one way than the other): such text is passed over, the rest drawn.
inline constexpr char kTextPassedOver[] =
    "text too large, too small or too distorted to draw was passed over";

// What a player produced: the file's bytes, or a message saying why not.
struct RenderOutput {
    std::vector<uint8_t> bytes;
    std::string error;  // empty on success
    // What was passed over in drawing, in words, each said once a picture.
    std::vector<std::string> warnings;
    bool ok() const { return error.empty(); }
};

// Writes `output.bytes` to `path`; an empty string on success, else a message.
std::string WriteOutputFile(const RenderOutput &output, const std::string &path);
// The same to a stream (standard output, say).
std::string WriteOutputStream(const RenderOutput &output, std::ostream &out);

// Frees the font and surface caches that Cairo and fontconfig keep for the
// life of the process. Call it once at the very end (after every player has
// returned) so that leak checkers see a clean exit; players may not be used
// afterwards.
void ReleaseRenderCaches();

}  // namespace zrender
