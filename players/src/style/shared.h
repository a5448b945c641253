// What several of the meaning tables' files share.
#pragma once

#include <cmath>
#include <numbers>

#include "zplayers/style.h"

namespace qzgdi::style {

inline constexpr double kPi = std::numbers::pi;

inline bool Finite(DlPoint p) { return std::isfinite(p.x) && std::isfinite(p.y); }

}  // namespace qzgdi::style
