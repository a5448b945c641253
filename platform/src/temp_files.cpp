// Names of temporary files. With no number given, the file is made here,
// exclusively and private to the user, under a name of 64 random bits:
// <folder>/<up to 3 prefix characters><16 hex digits>.TMP, so nobody can
// guess the next name, slip a file or link in under it, or use up the names.
// With a number given, only the name is made, from its low 16 bits, as
// <folder>/<prefix><4 hex digits>.TMP.
#include "boundary.h"
#include "zplatform/win32.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <string>

namespace zp {
namespace {

// Names tried before giving up; with 64 random bits a clash is already rare.
constexpr int kAttempts = 64;

// The name with these digits, or empty when the folder is unusable or the
// prefix would lead out of it.
std::string tempFileName(const char *folder, const char *prefix, const char *digits) {
    if (folder == nullptr || folder[0] == '\0') return {};
    std::string name = folder;
    if (name.back() != '/') name.push_back('/');
    const std::string shortPrefix = prefix != nullptr ? std::string(prefix).substr(0, 3) : std::string();
    if (shortPrefix.find('/') != std::string::npos) return {};
    return name + shortPrefix + digits + ".TMP";
}

// From the system's random source (getentropy: Linux and the WebAssembly build alike).
bool randomBits(uint64_t &value) { return ::getentropy(&value, sizeof value) == 0; }

bool fits(const std::string &name) { return name.size() + 1 <= MAX_PATH; }

void deliver(const std::string &name, char *out) {
    name.copy(out, name.size());
    out[name.size()] = '\0';
}

UINT namedOnly(const char *folder, const char *prefix, UINT unique, char *out) {
    char digits[8];
    std::snprintf(digits, sizeof digits, "%04X", unique & 0xFFFFu);
    const std::string name = tempFileName(folder, prefix, digits);
    if (name.empty() || !fits(name)) return 0;
    deliver(name, out);
    return unique;
}

// The number returned for a made file: the low 32 bits of its name, never 0.
UINT madeFile(const char *folder, const char *prefix, char *out) {
    for (int attempt = 0; attempt < kAttempts; ++attempt) {
        uint64_t bits = 0;
        if (!randomBits(bits)) return 0;
        char digits[20];
        std::snprintf(digits, sizeof digits, "%016llX", static_cast<unsigned long long>(bits));
        const std::string name = tempFileName(folder, prefix, digits);
        if (name.empty() || !fits(name)) return 0;
        const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY, 0600);
        if (fd < 0) {
            if (errno == EEXIST) continue;
            return 0;
        }
        ::close(fd);
        deliver(name, out);
        const UINT number = UINT(bits & 0xFFFFFFFFu);
        return number != 0 ? number : 1;
    }
    return 0;
}

}  // namespace
}  // namespace zp

extern "C" UINT GetTempFileNameA(const char *pathName, const char *prefix, UINT unique, char *tempFileName) {
    if (tempFileName == nullptr) return 0;
    tempFileName[0] = '\0';
    return zp::guarded(UINT(0), [&] {
        return unique != 0 ? zp::namedOnly(pathName, prefix, unique, tempFileName)
                           : zp::madeFile(pathName, prefix, tempFileName);
    });
}
