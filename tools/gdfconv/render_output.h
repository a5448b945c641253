// Pictures drawn from the recording by the render library (SVG, PDF, PNG,
// PostScript): the one place that knows its interface.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "formats.h"
#include "options.h"
#include "zplayers/recording.h"

namespace gdfconv {

struct RenderSettings {
    std::optional<double> width, height; // pixels; unset: from the other, or 5 inches
    double dpi = 96;
    Color background;
};

bool RenderSupports(Format format);
// Gives the render library's process-wide caches back (before the end, so
// that leak checkers see a clean exit).
void ReleaseRenderCaches();

// The picture's bytes in `format`; empty with `error` set when it cannot be drawn.
std::vector<uint8_t> RenderPicture(qzgdi::RecordSpan picture, Format format, const RenderSettings &settings,
                                   std::string &error);

}  // namespace gdfconv
