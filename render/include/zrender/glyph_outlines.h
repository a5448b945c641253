// The outlines of glyphs, from the fonts the Cairo player draws and measures
// text with: for the EMF player's text drawn as outlines.
#pragma once

#include "zplayers/emf.h"

namespace zrender {

// Whether this build has the fonts (builds without Cairo have none).
bool HaveGlyphOutlines();
// The outline of `character` in `font` (before its width scale), in ems;
// false when the font gives none (a space, a character it lacks, no fonts).
bool GlyphOutlineOf(const qzgdi::style::FontChoice &font, char32_t character, qzgdi::GlyphOutline &outline);

}  // namespace zrender
