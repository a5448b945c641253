/*
 * Works out a picture's size in pixels from its window and the size asked for, and refuses what is
 * too large to draw. CheckRequestedSize needs only the request, so it can run before a window is
 * known. PageFor holds the final size to the same largest side, and for a PNG to a number of
 * pixels too.
 */
#include <algorithm>
#include <cmath>

#include "zplayers/canvas.h"
#include "zhost/page_size.h"

namespace zhost {
namespace {

std::string Pixels(double value) { return std::to_string(std::llround(value)); }

const char kSmaller[] = " (give a smaller width, height, zoom or dpi)";

}  // namespace

std::string CheckRequestedSize(const SizeRequest &request) {
    for (const auto &side : {request.width, request.height})
        if (side && *side > kLargestSide + 0.5)
            return "a side of " + Pixels(*side) + " pixels is larger than the " + Pixels(kLargestSide) +
                   " that can be drawn" + kSmaller;
    // The larger side at the natural 5 inches: 96 dpi at zoom 2 gives 960. With a width or height
    // given, the outcome depends on the window's shape and is left to PageFor.
    const double natural = 5 * request.dpi * request.zoom;
    if (!request.width && !request.height && natural > kLargestSide + 0.5)
        return "the picture would be " + Pixels(natural) + " pixels across, larger than the " + Pixels(kLargestSide) +
               " that can be drawn" + kSmaller;
    return {};
}

std::optional<PixelSize> PageFor(const qzgdi::Rect &window, const SizeRequest &request, bool png, std::string &error) {
    namespace style = qzgdi::style;
    // An unusable window counts as a square, so its aspect is 1.
    const qzgdi::Rect n = style::IsUsable(window) ? style::Normalized(window) : qzgdi::Rect{0, 0, 1, 1};
    const double aspect = (n.x1 - n.x0) / (n.y1 - n.y0); // width / height
    // The picture's own size: 5 inches across its larger side.
    const double larger = 5 * request.dpi;
    const PixelSize natural = aspect >= 1 ? PixelSize{larger, larger / aspect} : PixelSize{larger * aspect, larger};
    const auto &w = request.width, &h = request.height;
    const double zoom = request.zoom;
    PixelSize size;
    if (!w && !h) {
        size = {natural.width * zoom, natural.height * zoom};
    } else if (zoom == 1 && w && h) {
        size = {*w, *h};
        if (request.keepAspectRatio) {
            // The smaller ratio fits both sides: a natural 500 x 250 with 300 x 300 asked for
            // takes min(0.6, 1.2) and becomes 300 x 150.
            const double scale = std::min(*w / natural.width, *h / natural.height);
            size = {natural.width * scale, natural.height * scale};
        }
    } else if (zoom == 1) {
        size = w ? PixelSize{*w, *w / aspect} : PixelSize{*h * aspect, *h};
    } else {
        // The zoom, capped by the sizes given.
        size = {natural.width * zoom, natural.height * zoom};
        if (request.keepAspectRatio) {
            // The sizes only cap the zoom here: 500 x 250 at zoom 2 with width 600 takes min(2,
            // 1.2) and becomes 600 x 300. Without the aspect ratio kept, each side is capped
            // alone, giving 600 x 500.
            double scale = zoom;
            if (w) scale = std::min(scale, *w / natural.width);
            if (h) scale = std::min(scale, *h / natural.height);
            size = {natural.width * scale, natural.height * scale};
        } else {
            if (w) size.width = std::min(size.width, *w);
            if (h) size.height = std::min(size.height, *h);
        }
    }
    // A very flat window still gets a pixel of height: 500 x 0.25 would round to 500 x 0 and
    // becomes 500 x 1.
    size.width = std::max(1.0, std::round(size.width));
    size.height = std::max(1.0, std::round(size.height));
    if (!std::isfinite(size.width) || !std::isfinite(size.height) || size.width > kLargestSide ||
        size.height > kLargestSide) {
        error = "the picture would be " + Pixels(size.width) + " x " + Pixels(size.height) +
                " pixels; the largest side that can be drawn is " + Pixels(kLargestSide) + kSmaller;
        return std::nullopt;
    }
    if (png && size.width * size.height > kLargestPng) {
        error = "the picture would be " + Pixels(size.width) + " x " + Pixels(size.height) +
                " pixels; a PNG can hold at most " + Pixels(kLargestPng) + " pixels" + kSmaller;
        return std::nullopt;
    }
    return size;
}

}  // namespace zhost
