// The library's version and its path helpers ('/' separates directories, and
// on Windows a backslash too).
#include <cstring>

#include "hooks.h"
#include "qzgdi/dl.h"

extern "C" {

int32_t DlGetVersion(void) { return qzgdi::detail::LibraryVersion(); }

// A path without a separator has an empty directory part.
char *DlGetDirectory(char *destination, size_t capacity, const char *path) {
    if (destination == nullptr || capacity == 0) return nullptr;
    destination[0] = '\0';
    if (path == nullptr) return nullptr;
    const char *lastSeparator = std::strrchr(path, '/');
#if defined(_WIN32)
    // Windows paths separate with either slash; the last one counts.
    const char *backslash = std::strrchr(path, '\\');
    if (backslash != nullptr && (lastSeparator == nullptr || backslash > lastSeparator)) lastSeparator = backslash;
#endif
    const size_t length = lastSeparator == nullptr ? 0 : size_t(lastSeparator - path) + 1;
    if (length >= capacity) return nullptr;
    std::memcpy(destination, path, length);
    destination[length] = '\0';
    return destination + length;
}

// No separator is added: a directory text from DlGetDirectory ends in one.
int32_t DlAppendPath(char *end, size_t room, const char *name) {
    if (end == nullptr || name == nullptr) return -1;
    const size_t length = std::strlen(name);
    if (length >= room) return -1;
    std::memcpy(end, name, length + 1);
    return 0;
}

}  // extern "C"
