// Small pieces for tests that compare trace lines.
#pragma once

#include <string>
#include <vector>

namespace zt {

// The lines that start with one of the prefixes, in their order.
std::vector<std::string> LinesStartingWith(const std::vector<std::string> &lines,
                                           const std::vector<std::string> &prefixes);

// A real as a trace line shows it: the shortest form that reads back the same.
std::string Real(double value);

}  // namespace zt
