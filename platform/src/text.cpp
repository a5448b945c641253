#include "text.h"

#include <cstring>

namespace zp {

size_t copyCut(std::string_view text, char *out, size_t size) {
    if (out == nullptr || size == 0) return 0;
    const size_t length = text.size() < size - 1 ? text.size() : size - 1;
    if (length != 0) std::memcpy(out, text.data(), length);
    out[length] = '\0';
    return length;
}

namespace {
char foldAscii(char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; }
bool isBlank(char c) { return c == ' ' || c == '\t'; }
}  // namespace

bool equalsIgnoringAsciiCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (foldAscii(a[i]) != foldAscii(b[i])) return false;
    return true;
}

std::string_view trimBlanks(std::string_view text) {
    while (!text.empty() && isBlank(text.front())) text.remove_prefix(1);
    while (!text.empty() && isBlank(text.back())) text.remove_suffix(1);
    return text;
}

}  // namespace zp
