// The picture window fitted on a page: its corners in order, whether a page
// can show it, the page size and the map from device units to the page.
#include "zplayers/style.h"

#include <algorithm>
#include <cmath>

namespace qzgdi::style {

// ---- picture geometry ----

Rect Normalized(const Rect &r) {
    if (!std::isfinite(r.x0) || !std::isfinite(r.y0) || !std::isfinite(r.x1) || !std::isfinite(r.y1)) return {};
    return {std::min(r.x0, r.x1), std::min(r.y0, r.y1), std::max(r.x0, r.x1), std::max(r.y0, r.y1)};
}

bool IsUsable(const Rect &r) {
    const Rect n = Normalized(r);
    const double w = n.x1 - n.x0, h = n.y1 - n.y0;
    if (!std::isfinite(w) || !std::isfinite(h) || !(w > 0) || !(h > 0)) return false;
    // Sides out of all proportion leave no room for a drawing on any page.
    const double larger = std::max(w, h), smaller = std::min(w, h);
    return smaller >= larger * 1e-6 && larger >= 1e-9 && larger <= 1e15;
}

double LargerSide(const Rect &window) {
    const Rect n = Normalized(window);
    const double side = std::max(n.x1 - n.x0, n.y1 - n.y0);
    return std::isfinite(side) && side > 0 ? side : 1.0;
}

PageSize FitPage(const Rect &window, double width, double height, double dpi) {
    const Rect n = IsUsable(window) ? Normalized(window) : Rect{0, 0, 1, 1};
    const double w = n.x1 - n.x0, h = n.y1 - n.y0;
    if (!std::isfinite(dpi) || dpi <= 0) dpi = 96;
    if (!std::isfinite(width) || width < 0) width = 0;
    if (!std::isfinite(height) || height < 0) height = 0;
    PageSize size{width, height};
    if (width <= 0 && height <= 0) {
        const double larger = 5 * dpi;
        size = w >= h ? PageSize{larger, larger * h / w} : PageSize{larger * w / h, larger};
    } else if (height <= 0) {
        size.height = width * h / w;
    } else if (width <= 0) {
        size.width = height * w / h;
    }
    constexpr double kMaxSide = 32767;
    size.width = std::clamp(size.width, 1.0, kMaxSide);
    size.height = std::clamp(size.height, 1.0, kMaxSide);
    return size;
}

PageMapping MapWindowToPage(const Rect &window, double pageWidth, double pageHeight) {
    const Rect n = IsUsable(window) ? Normalized(window) : Rect{0, 0, 1, 1};
    const double w = n.x1 - n.x0, h = n.y1 - n.y0;
    PageMapping m;
    m.scale = std::min(pageWidth / w, pageHeight / h);
    if (!std::isfinite(m.scale) || m.scale <= 0) m.scale = 1;
    m.originX = (pageWidth - w * m.scale) / 2 - n.x0 * m.scale;
    m.originY = (pageHeight - h * m.scale) / 2 + n.y1 * m.scale;
    return m;
}

}  // namespace qzgdi::style
