// Numbers as the text of documents (SVG, PDF): plain decimals, never an
// exponent, with at most a given number of decimals and no trailing zeros.
#pragma once

#include <string>

namespace zrender {

// Appends `v` with at most `decimals` (0 to 9) decimals, trailing zeros
// dropped; what is not finite is written as 0. A value halfway between two
// last decimals is rounded as printf rounds its exact value (slowly), unless
// `quick`, where it goes either way.
void AppendDecimal(std::string &out, double v, int decimals = 3, bool quick = false);

}  // namespace zrender
