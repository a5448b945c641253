// The PDF player: a recorded picture as a PDF document of one page, written
// as the picture is walked (a long picture is never held whole).
//
// Use:
//   std::ofstream file("picture.pdf", std::ios::binary);
//   if (auto error = zrender::WritePdf(picture, file, options); !error.empty()) fail(error);
// The page is options.width x options.height pixels at options.dpi (sizes as
// for the other players), the picture window fitted on it. Text stays text
// in the fonts it is measured with, embedded as subsets with what each glyph
// stands for; shadings are tiling patterns, each written once; images are
// embedded as they are (small ones at a whole multiple of their size, so
// that readers do not smooth them). The document holds no moment of its
// making but the one SOURCE_DATE_EPOCH names, so that the same picture gives
// the same bytes.
#pragma once

#include <iosfwd>
#include <string>
#include <vector>

#include "zrecording/recording.h"
#include "zrender/render_options.h"

namespace zrender {

RenderOutput RenderPdf(qzgdi::RecordSpan picture, const RenderOptions &options = {});

// The same document written to `out` as it is made. Empty, or why it could
// not be written whole; after a failure `out` may hold the beginning of a
// document. Never throws. What was passed over is added to `warnings` if given.
std::string WritePdf(qzgdi::RecordSpan picture, std::ostream &out, const RenderOptions &options = {},
                     std::vector<std::string> *warnings = nullptr);

}  // namespace zrender
