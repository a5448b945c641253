// The picture window and the page it is fitted on.
#pragma once

#include "zrecording/recording.h"

namespace qzgdi::style {

// ---- picture geometry ----

// The window with its corners in order (x0 <= x1, y0 <= y1). NaN or infinite
// values give an empty rectangle at the origin.
Rect Normalized(const Rect &r);
// Finite, width and height > 0, in proportion (neither side a millionth of
// the other) and of a size a page can show (larger side 1e-9 to 1e15).
bool IsUsable(const Rect &r);
double LargerSide(const Rect &window);

// The size of the output page in pixels (or points): `width`/`height` as
// asked, 0 meaning "follow the other one"; both 0: the larger side of the
// window is 5 inches at `dpi`.
struct PageSize {
    double width = 0, height = 0;
};
PageSize FitPage(const Rect &window, double width, double height, double dpi);

// The affine map from device units (y up) to page units (y down): the window
// centred on the page, scaled to fit, aspect ratio kept.
struct PageMapping {
    double scale = 1;      // page units per device unit
    double originX = 0;    // page x of device x = 0
    double originY = 0;    // page y of device y = 0
    DlPoint ToPage(DlPoint p) const { return {originX + p.x * scale, originY - p.y * scale}; }
};
PageMapping MapWindowToPage(const Rect &window, double pageWidth, double pageHeight);

}  // namespace qzgdi::style
