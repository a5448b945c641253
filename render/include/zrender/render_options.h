// Options shared by the players of zrender (Cairo and SVG).
#pragma once

#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "zplayers/backend.h"

namespace zrender {

struct RenderOptions {
    // Output size in pixels (PDF and PostScript: pixels at `dpi`, so points =
    // pixels x 72 / dpi). 0 follows the other side's aspect ratio; both 0: the
    // picture is 5 inches across its larger side (480 pixels at 96 dpi). The
    // picture is centred on the page, aspect ratio kept.
    int width = 0, height = 0;
    double dpi = 96;
    // The page colour. A light colour draws with the paper look (GDDM's
    // neutral colour black, its background colour white), a dark one with
    // the screen look (the palette as sent).
    qzgdi::style::Color background{255, 255, 255};
    // The look asked for; unset: the one the page colour gives (LookFor).
    std::optional<qzgdi::style::Look> look;
    // No page rectangle, so that what lies beneath shows through (SVG only).
    bool transparent = false;
};

// Paper look for light backgrounds, screen look for dark ones.
qzgdi::style::Look LookFor(const qzgdi::style::Color &background);

// What a player produced: the file's bytes, or a message saying why not.
struct RenderOutput {
    std::vector<uint8_t> bytes;
    std::string error;  // empty on success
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
