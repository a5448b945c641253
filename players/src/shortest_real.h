// The shortest text that reads back as the same double, in the form
// std::to_chars(first, last, value) gives it, for standard libraries that
// lack to_chars for reals (the WebAssembly build's).
#pragma once

#include <string>

namespace qzgdi::detail {

std::string ShortestReal(double value);

}  // namespace qzgdi::detail
