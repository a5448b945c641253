// Checks that an EMF file's header agrees with its records.
#pragma once

#include <string>

namespace gdfconv_test {

// Empty when the header's size, record count and handle count match the
// records, every record is framed in whole 32-bit words and the last one is
// the end-of-file record; else what is wrong.
std::string EmfHeaderProblems(const std::string &bytes);

}  // namespace gdfconv_test
