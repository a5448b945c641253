// Small text helpers shared by the services that fill callers' buffers.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace zp {

// Copies text into out, cut to size - 1 characters and NUL-terminated.
// Returns the number of characters copied; writes nothing when size is 0.
size_t copyCut(std::string_view text, char *out, size_t size);

// Compares ignoring the case of the ASCII letters A to Z only.
bool equalsIgnoringAsciiCase(std::string_view a, std::string_view b);

// Removes blanks and tabs at both ends.
std::string_view trimBlanks(std::string_view text);

}  // namespace zp
