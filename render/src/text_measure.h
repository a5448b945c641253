// Text advance as the Cairo player measures it (unhinted metrics of the
// installed families), for players that place text without drawing it.
#pragma once

#include <string>

#include "qzgdi/players/style.h"

namespace zrender {

// The advance of `utf8` in `font`, in ems (before the font's width scale).
double MeasureAdvanceEm(const qzgdi::style::FontChoice &font, const std::string &utf8);

}  // namespace zrender
