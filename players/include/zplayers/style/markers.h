// Marker symbols as figures.
#pragma once

#include <cstdint>
#include <vector>

#include "zrecording/recording.h"

namespace qzgdi::style {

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

}  // namespace qzgdi::style
