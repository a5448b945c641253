// Line styles: their widths and dash patterns, and figures cut into dashes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "zrecording/recording.h"

namespace qzgdi::style {

// ---- lines ----

// The width that DlSetLineWidth(1) stands for: 1/500 of the window's larger side.
double NominalWidth(const Rect &window);

// On/off lengths in device units for a line style code (1 solid gives an
// empty list; unknown codes are solid). Lengths grow with `width` (device
// units) but never fall below those of the nominal width.
std::vector<double> DashPattern(int32_t code, double width, double nominalWidth);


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

}  // namespace qzgdi::style
