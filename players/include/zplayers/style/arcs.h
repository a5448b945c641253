// Arcs and ellipses flattened into polygon points.
#pragma once

#include <vector>

#include "zrecording/recording.h"

namespace qzgdi::style {

// ---- arcs ----

// The closed ellipse centre + a cos t + b sin t, t from 0 to 2 pi, as
// polygon points (first point not repeated). `tolerance` is the largest
// distance from the true curve, in device units. Degenerate or non-finite
// input gives no points; at most 4096 points.
std::vector<DlPoint> FlattenEllipse(DlPoint centre, DlPoint a, DlPoint b, double tolerance);
// DlFullArc: conjugate half-axes (box x1,y1) - centre and (box x2,y2) - centre.
std::vector<DlPoint> FlattenFullArc(const rec::FullArc &arc, double tolerance);
// DlArc: t increasing from the start vector's parameter to the end vector's
// (a whole turn when they coincide); start and end points included.
std::vector<DlPoint> FlattenArc(const rec::Arc &arc, double tolerance);

}  // namespace qzgdi::style
