// Text advance as the Cairo player measures it (unhinted metrics of the
// installed families), for players that place text without drawing it.
#pragma once

#include <string>

#include "zplayers/style.h"

namespace zrender {

// The advance of `utf8` in `font`, in ems (before the font's width scale).
double MeasureAdvanceEm(const qzgdi::style::FontChoice &font, const std::string &utf8);
// The same, asked of Cairo for the whole string at once: slower, and shares
// Cairo's font locks with every other thread, but always the same number.
double CairoAdvanceEm(const qzgdi::style::FontChoice &font, const std::string &utf8);

// Whether glyphs with this em (a 2 x 2 map from em units to page pixels) can
// be made by the font rasterisers: an em from 1/1000 to 10000 pixels,
// stretched at most 500 times more one way than the other. Beyond that the
// rasterisers fail, and in Cairo a failure ends the whole drawing.
bool GlyphsDrawable(double xx, double yx, double xy, double yy);
// The largest stretch of that map (its largest singular value).
double LargestStretch(double xx, double yx, double xy, double yy);

}  // namespace zrender
