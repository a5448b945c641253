// The SVG player: a recorded picture as a small, readable SVG document.
//
// Use:
//   zrender::RenderOutput out = zrender::RenderSvg(picture, options);
//   if (out.ok()) zrender::WriteOutputFile(out, "picture.svg");
// The document is options.width x options.height pixels (sizes as for the
// Cairo player) with a viewBox in the same pixels. Text stays text (<text>
// with font-family, font-size, rotation and text-anchor); shadings are
// <pattern>s; the viewing window is a <clipPath>; areas are
// <path fill-rule="evenodd">; images are embedded PNGs.
#pragma once

#include <iosfwd>
#include <string>

#include "zrecording/recording.h"
#include "zrender/render_options.h"

namespace zrender {

RenderOutput RenderSvg(qzgdi::RecordSpan picture, const RenderOptions &options = {});

// The same document written to `out` as it is made, never held whole (its
// clips and patterns are defined where they are first used). Empty, or why
// it could not be written whole (a failed stream is told by the stream).
// Never throws. What was passed over is added to `warnings` if given.
std::string WriteSvg(qzgdi::RecordSpan picture, std::ostream &out, const RenderOptions &options = {},
                     std::vector<std::string> *warnings = nullptr);

}  // namespace zrender
