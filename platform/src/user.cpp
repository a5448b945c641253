// User services without windows: formatting into a buffer, and the active
// window, which never exists here.
#include "zplatform/win32.h"

#include <cstdarg>
#include <cstdio>
#include <string>

namespace zp {
namespace {

// The formatted text never takes more than this, its NUL included.
constexpr size_t kFormatLimit = 1024;

// Formats one conversion whose flags, width and precision were checked to be
// plain digits and flag characters, so the built format is always safe.
template <class T> void appendConversion(std::string &out, const std::string &directive, T value) {
    char piece[kFormatLimit];
    const int length = std::snprintf(piece, sizeof piece, directive.c_str(), value);
    if (length > 0) out.append(piece, size_t(length) < sizeof piece ? size_t(length) : sizeof piece - 1);
}

bool isFlag(char c) { return c == '-' || c == '+' || c == ' ' || c == '#' || c == '0'; }
bool isDigit(char c) { return c >= '0' && c <= '9'; }

// Reads digits, keeping at most a few so the built format stays small; the
// output is capped anyway.
std::string takeNumber(const char *&p) {
    std::string digits;
    while (isDigit(*p)) {
        if (digits.size() < 4) digits.push_back(*p);
        ++p;
    }
    return digits;
}

std::string format(const char *text, va_list arguments) {
    std::string out;
    for (const char *p = text; *p != '\0' && out.size() < kFormatLimit;) {
        if (*p != '%') {
            out.push_back(*p++);
            continue;
        }
        ++p;
        if (*p == '%') {
            out.push_back(*p++);
            continue;
        }
        std::string directive = "%";
        while (isFlag(*p)) directive.push_back(*p++);
        directive += takeNumber(p);
        if (*p == '.') {
            ++p;
            directive += "." + takeNumber(p);
        }
        // Size prefixes: 'l' is the 32-bit LONG here, 'h' a 16-bit value.
        bool isShort = false;
        if (*p == 'l') {
            ++p;
        } else if (*p == 'h') {
            isShort = true;
            ++p;
        }
        const char conversion = *p;
        if (conversion == '\0') break;
        ++p;
        switch (conversion) {
        case 'd':
        case 'i': {
            int value = va_arg(arguments, int);
            if (isShort) value = int(short(value));
            appendConversion(out, directive + 'd', value);
            break;
        }
        case 'u':
        case 'x':
        case 'X': {
            unsigned value = va_arg(arguments, unsigned);
            if (isShort) value = unsigned(static_cast<unsigned short>(value));
            appendConversion(out, directive + conversion, value);
            break;
        }
        case 'c':
            appendConversion(out, directive + 'c', va_arg(arguments, int));
            break;
        case 's': {
            const char *value = va_arg(arguments, const char *);
            appendConversion(out, directive + 's', value != nullptr ? value : "(null)");
            break;
        }
        default:
            // Not a conversion: the character stands for itself.
            out.push_back(conversion);
            break;
        }
    }
    if (out.size() > kFormatLimit - 1) out.resize(kFormatLimit - 1);
    return out;
}

}  // namespace
}  // namespace zp

extern "C" {

int wsprintfA(char *output, const char *format, ...) {
    if (output == nullptr || format == nullptr) return 0;
    va_list arguments;
    va_start(arguments, format);
    const std::string text = zp::format(format, arguments);
    va_end(arguments);
    text.copy(output, text.size());
    output[text.size()] = '\0';
    return int(text.size());
}

HWND GetActiveWindow(void) { return nullptr; }

}  // extern "C"
