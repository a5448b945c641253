// User services without windows: formatting into a buffer, and the active
// window, which never exists here.
#include "boundary.h"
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
template <class T> void appendConversion(std::string &out, const char *directive, T value) {
    char piece[kFormatLimit];
    const int length = std::snprintf(piece, sizeof piece, directive, value);
    if (length > 0) out.append(piece, size_t(length) < sizeof piece ? size_t(length) : sizeof piece - 1);
}

bool isFlag(char c) { return c == '-' || c == '+' || c == ' ' || c == '#' || c == '0'; }
bool isDigit(char c) { return c >= '0' && c <= '9'; }

// One conversion directive as it is built: "%", flags, width, precision and
// the conversion letter, in a small fixed buffer.
class Directive {
public:
    void push(char c) {
        if (length_ < sizeof text_ - 1) text_[length_++] = c;
    }
    // The directive ending in `conversion`.
    const char *with(char conversion) {
        text_[length_] = conversion;
        text_[length_ + 1] = '\0';
        return text_;
    }

private:
    char text_[24] = {'%'};
    size_t length_ = 1;
};

// Reads digits, keeping at most a few so the built format stays small; the
// output is capped anyway.
void takeNumber(const char *&p, Directive &directive) {
    int kept = 0;
    while (isDigit(*p)) {
        if (kept++ < 4) directive.push(*p);
        ++p;
    }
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
        Directive directive;
        for (int flags = 0; isFlag(*p); ++p)
            if (flags++ < 5) directive.push(*p);
        takeNumber(p, directive);
        if (*p == '.') {
            ++p;
            directive.push('.');
            takeNumber(p, directive);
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
            appendConversion(out, directive.with('d'), value);
            break;
        }
        case 'u':
        case 'x':
        case 'X': {
            unsigned value = va_arg(arguments, unsigned);
            if (isShort) value = unsigned(static_cast<unsigned short>(value));
            appendConversion(out, directive.with(conversion), value);
            break;
        }
        case 'c':
            appendConversion(out, directive.with('c'), va_arg(arguments, int));
            break;
        case 's': {
            const char *value = va_arg(arguments, const char *);
            appendConversion(out, directive.with('s'), value != nullptr ? value : "(null)");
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
    output[0] = '\0';  // what an out-of-memory failure leaves
    va_list arguments;
    va_start(arguments, format);
    const int length = zp::guarded(0, [&] {
        const std::string text = zp::format(format, arguments);
        text.copy(output, text.size());
        output[text.size()] = '\0';
        return int(text.size());
    });
    va_end(arguments);
    return length;
}

HWND GetActiveWindow(void) { return nullptr; }

}  // extern "C"
