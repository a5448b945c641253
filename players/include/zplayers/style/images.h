// What embedding images may add to a picture.
#pragma once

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

}  // namespace qzgdi::style
