// A handful of recordings that together exercise every kind of drawing the
// players know. Reference images and the cross-checks between players use them.
#pragma once

#include <string>
#include <vector>

#include "zrecording/recording.h"

namespace rendertest {

struct GalleryPicture {
    std::string name;
    qzgdi::Recording recording;
    bool screenLook = false;  // drawn on a black page
};

std::vector<GalleryPicture> Gallery();

}  // namespace rendertest
