// Pictures drawn from the recording by the render library (SVG, PDF, PNG,
// PostScript): the one place that knows its interface.
#pragma once

#include <cstdint>
#include <functional>
#include <iosfwd>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "formats.h"
#include "options.h"
#include "page_size.h"
#include "zplayers/backend.h"
#include "zplayers/recording.h"

namespace gdfconv {

struct RenderSettings {
    SizeRequest size;
    Color background;
    Look look = Look::FromPage;
    std::function<bool()> stop; // asked while drawing: true stops it (the time limit)
    uint64_t maxBytes = 0;      // the largest output (--max-output); 0: none
};

bool RenderSupports(Format format);
// Gives the render library's process-wide caches back (before the end, so
// that leak checkers see a clean exit).
void ReleaseRenderCaches();

// The look every output of these settings draws with: one rule for all.
qzgdi::style::Look LookOf(const RenderSettings &settings);

// Formats written to their output as they are drawn (by StreamPicture).
bool RenderStreams(Format format);
// Writes the picture in such a format to `out` as it is drawn; empty, or
// why it could not be drawn (a failed write is told by the stream). What
// the player passed over is added to `warnings`.
std::string StreamPicture(qzgdi::RecordSpan picture, Format format, const RenderSettings &settings,
                          const std::vector<qzgdi::style::Color> &colorTable, std::ostream &out,
                          std::vector<std::string> &warnings);

// The picture's bytes in `format`; empty with `error` set when it cannot be drawn.
// `colorTable`: the profile's colours for the base palette (empty: none).
// What the player passed over is added to `warnings`.
std::vector<uint8_t> RenderPicture(qzgdi::RecordSpan picture, Format format, const RenderSettings &settings,
                                   const std::vector<qzgdi::style::Color> &colorTable, std::string &error,
                                   std::vector<std::string> &warnings);

}  // namespace gdfconv
