// Limits of the font rasterisers, shared by every build of the render library.
#include <algorithm>
#include <cmath>

#include "text_measure.h"

namespace zrender {

double LargestStretch(double xx, double yx, double xy, double yy) {
    const double sum = xx * xx + yx * yx + xy * xy + yy * yy, det = std::fabs(xx * yy - yx * xy);
    return std::sqrt((sum + std::sqrt(std::max(0.0, sum * sum - 4 * det * det))) / 2);
}

bool GlyphsDrawable(double xx, double yx, double xy, double yy) {
    // The singular values of the map: its largest and smallest stretch.
    const double big = LargestStretch(xx, yx, xy, yy), small = std::fabs(xx * yy - yx * xy) / std::max(big, 1e-300);
    return std::isfinite(big) && big <= 1e4 && small >= 1e-3 && big <= 500 * small;
}

}  // namespace zrender
