// Pictures drawn from the recording by the render library (SVG, PDF, PNG,
// PostScript): the one place that knows its interface.
#pragma once

#include <iosfwd>
#include <string>
#include <vector>

#include "zhost/convert.h"
#include "zrecording/recording.h"

namespace zhost {

// Writes the picture in `options.format` to `out` as it is drawn; empty, or
// why it could not be drawn (a failed write is told by the stream). What the
// player passed over is added to `warnings`.
std::string StreamPicture(qzgdi::RecordSpan picture, const ConvertOptions &options,
                          const std::vector<qzgdi::style::Color> &colorTable, std::ostream &out,
                          std::vector<std::string> &warnings);

}  // namespace zhost
