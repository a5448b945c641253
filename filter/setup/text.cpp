/*
 * Copies text into fixed-size fields, cutting what does not fit, always ending with a zero; null
 * empties the field.
 */
#include <cstring>

#include "setup/SetupBlock.h"

namespace zared {

void CopyText(char *field, int fieldSize, const char *source) {
    if (fieldSize <= 0) return;
    if (source == nullptr) {
        field[0] = 0;
        return;
    }
    const size_t length = strnlen(source, size_t(fieldSize - 1));
    memmove(field, source, length);
    field[length] = 0;
}

}  // namespace zared
