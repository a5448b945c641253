/*
 * Bounded copying, blank trimming and caseless comparison over string views. Trimming narrows the
 * caller's view without copying, so its result lives only as long as the text behind it.
 */
#include "text.h"

#include <cstring>

#include "zcommon/ascii.h"
namespace zp {

size_t copyCut(std::string_view text, char *out, size_t size) {
    if (out == nullptr || size == 0) return 0;
    const size_t length = text.size() < size - 1 ? text.size() : size - 1;
    // An empty view may hold a null pointer, which memcpy must not receive.
    if (length != 0) std::memcpy(out, text.data(), length);
    out[length] = '\0';
    return length;
}

namespace {
bool isBlank(char c) { return c == ' ' || c == '\t'; }
}  // namespace

bool equalsIgnoringAsciiCase(std::string_view a, std::string_view b) { return zcommon::AsciiEqualIgnoringCase(a, b); }

std::string_view trimBlanks(std::string_view text) {
    while (!text.empty() && isBlank(text.front())) text.remove_prefix(1);
    while (!text.empty() && isBlank(text.back())) text.remove_suffix(1);
    return text;
}

}  // namespace zp
