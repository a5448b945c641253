// Text helpers of the profile reader.
#include <cstring>

#include "entry/module.h"
#include "setup/setup.h"
#include "zcommon/ascii.h"

namespace zared {

void LoadModuleString(UINT id, char *buffer, int bufferSize) {
    if (bufferSize <= 0) return;
    buffer[0] = 0;
    // A missing string leaves the buffer empty, so callers need not check for failure.
    if (LoadStringA(ModuleInstance(), id, buffer, bufferSize) <= 0) buffer[0] = 0;
}

bool EqualsIgnoreAsciiCase(const char *a, const char *b) { return zcommon::AsciiEqualIgnoringCase(a, b); }

char *NextToken(TokenCursor *cursor, const char *delimiters) {
    char *place = cursor->next;
    if (place == nullptr) return nullptr;
    place += strspn(place, delimiters);
    if (*place == 0) {
        // The cursor stays on the final zero, so every further call returns null too.
        cursor->next = place;
        return nullptr;
    }
    char *end = place + strcspn(place, delimiters);
    if (*end != 0) {
        *end = 0;
        // With "a,b" and the delimiter ",", the comma becomes the end of "a" and the next call
        // starts at "b".
        cursor->next = end + 1;
    } else {
        cursor->next = end;
    }
    return place;
}

uint32_t DecimalValue(const char *text) {
    while (*text == ' ' || (*text >= '\t' && *text <= '\r')) ++text;
    bool negative = false;
    if (*text == '+' || *text == '-') negative = *text++ == '-';
    uint32_t value = 0;
    for (; *text >= '0' && *text <= '9'; ++text) value = value * 10u + uint32_t(*text - '0');
    // Unsigned negation wraps: "-5" gives 4294967291, the same 32 bits as a signed -5.
    return negative ? 0u - value : value;
}

}  // namespace zared
