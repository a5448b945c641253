// Builds without Cairo have no font files to take outlines from.
#include "zrender/glyph_outlines.h"

namespace zrender {

bool HaveGlyphOutlines() { return false; }

bool GlyphOutlineOf(const qzgdi::style::FontChoice &, char32_t, qzgdi::GlyphOutline &outline) {
    outline.steps.clear();
    outline.points.clear();
    return false;
}

}  // namespace zrender
