// The size of a drawn picture from the width, height, zoom, aspect-ratio and
// resolution asked for (units already made pixels), and the largest size
// that can be drawn: one rule for every front end.
#pragma once

#include <optional>
#include <string>

#include "zrecording/recording.h"

namespace zhost {

struct SizeRequest {
    std::optional<double> width, height; // pixels
    double zoom = 1;
    bool keepAspectRatio = false;
    double dpi = 96;
};

struct PixelSize {
    double width = 0, height = 0;
};

// The resolutions that can be asked for: above 0, at most this many pixels per inch.
inline constexpr double kLargestDpi = 100000;

// The largest side of a drawn page, in pixels.
inline constexpr double kLargestSide = 32767;
// The most pixels a PNG may hold (four bytes each while it is drawn).
inline constexpr double kLargestPng = double(1 << 28);

// The page for a picture whose window is `window` (aspect ratio only). The
// picture itself always keeps its aspect ratio: it is centred on a page
// of another shape. Empty, with `error` set, when it cannot be drawn.
std::optional<PixelSize> PageFor(const qzgdi::Rect &window, const SizeRequest &request, bool png, std::string &error);

// The checks that need no picture: a side asked for that is too large. Empty when fine.
std::string CheckRequestedSize(const SizeRequest &request);

}  // namespace zhost
