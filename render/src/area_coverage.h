// The even-odd coverage of an area over a page's pixels, for areas whose
// borders are too long for Cairo's fill: its scan converter keeps the
// crossings of each sample line sorted from line to line, so its time follows
// how often the border crosses itself (the square of its points for a border
// of random points). Here every sample line is sorted afresh: time in the
// rows times the points.
#pragma once

#include <cstdint>
#include <vector>

#include "zplayers/canvas.h"

namespace zrender {

struct PixelMap {  // device units -> pixels: x' = xx x + xy y + x0, y' = yx x + yy y + y0
    double xx, yx, xy, yy, x0, y0;
};

struct AreaCoverage {
    int left = 0, top = 0, width = 0, height = 0;  // in the page's pixels
    std::vector<uint8_t> alpha;                     // width x height, rows top first
};

// The closed figures' area (even-odd), four sample lines a pixel row, the
// spans' ends exact along them. Nothing where the area misses the page.
AreaCoverage EvenOddCoverage(const std::vector<std::vector<DlPoint>> &figures, const PixelMap &map, int pageWidth,
                             int pageHeight);

}  // namespace zrender
