// What embedding images may add to a picture.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstddef>

#include "zrecording/recording.h"

namespace qzgdi::style {

// ---- images ----

// Small images are embedded at a whole multiple of their size so that readers
// do not smooth them into a blur. What that adds is bounded for the whole
// picture, so that a file of many tiny images cannot make a huge output: once
// the budget is spent, images are embedded at their own size.
class UpscaleBudget {
public:
    static constexpr size_t kPixels = size_t(1) << 24;
    // True when `pixels` more may be embedded; they are then counted.
    bool Take(size_t pixels) {
        if (pixels > left_) return false;
        left_ -= pixels;
        return true;
    }

private:
    size_t left_ = kPixels;
};

// PDF readers smooth an image drawn less than 4 times its size, whatever the
// document asks: a small image is embedded at a whole multiple of its size,
// close to the dots of a 1200 dpi device that one of its pixels covers
// (`pointsPerPixel` points on the narrower side), at most 2048 pixels a side,
// within `budget`. 1 when it goes at its own size.
inline int PdfUpscaleFactor(int width, int height, double pointsPerPixel, UpscaleBudget &budget) {
    constexpr double kDotsPerPoint = 1200.0 / 72;
    constexpr int kLargestSide = 2048;
    const double dots = pointsPerPixel * kDotsPerPoint;
    const double factor = std::floor(std::min(dots, double(kLargestSide / std::max(width, height))));
    if (!(factor >= 2)) return 1;
    const int whole = int(factor);
    if (!budget.Take(size_t(width) * size_t(height) * size_t(whole) * size_t(whole))) return 1;
    return whole;
}

}  // namespace qzgdi::style
