// Names of temporary files. With no number given, the file is made here,
// held in memory (zplatform/temp_files.h), under a name of 64 random bits:
// <folder>/<up to 3 prefix characters><16 hex digits>.TMP, so nobody can
// guess the next name or use up the names; the folder must be one the file
// can be made in. With a number given, only the name is made, from its low
// 16 bits, as <folder>/<prefix><4 hex digits>.TMP.
#include "boundary.h"
#include "zplatform/temp_files.h"
#include "zplatform/win32.h"

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <mutex>
#include <string>
#include <unordered_set>

namespace zp {
namespace {

// Names tried before giving up; with 64 random bits a clash is already rare.
constexpr int kAttempts = 64;

// The names given out and held, not on disk.
struct HeldNames {
    std::mutex mutex;
    std::unordered_set<std::string> names;
};

HeldNames &Held() {
    static HeldNames held;
    return held;
}

// Whether a file can be made in `folder`: one call, that succeeds when it can
// ("/." makes a name that is no folder fail).
bool canHoldFiles(const char *folder) {
    std::string self = folder;
    if (self.back() != '/') self.push_back('/');
    self.push_back('.');
    return ::access(self.c_str(), W_OK | X_OK) == 0;
}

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
    if (tempFileName(folder, prefix, "0000000000000000").empty() || !canHoldFiles(folder)) return 0;
    HeldNames &held = Held();
    for (int attempt = 0; attempt < kAttempts; ++attempt) {
        uint64_t bits = 0;
        if (!randomBits(bits)) return 0;
        char digits[20];
        std::snprintf(digits, sizeof digits, "%016llX", static_cast<unsigned long long>(bits));
        const std::string name = tempFileName(folder, prefix, digits);
        if (name.empty() || !fits(name)) return 0;
        {
            const std::lock_guard lock(held.mutex);
            if (!held.names.insert(name).second) continue;
        }
        deliver(name, out);
        const UINT number = UINT(bits & 0xFFFFFFFFu);
        return number != 0 ? number : 1;
    }
    return 0;
}

}  // namespace
}  // namespace zp

extern "C" BOOL ZpTempFileHeld(const char *name) {
    if (name == nullptr) return 0;
    return zp::guarded(BOOL(0), [&] {
        zp::HeldNames &held = zp::Held();
        const std::lock_guard lock(held.mutex);
        return held.names.count(name) != 0 ? BOOL(1) : BOOL(0);
    });
}

extern "C" BOOL ZpForgetTempFile(const char *name) {
    if (name == nullptr) return 0;
    return zp::guarded(BOOL(0), [&] {
        zp::HeldNames &held = zp::Held();
        const std::lock_guard lock(held.mutex);
        return held.names.erase(name) != 0 ? BOOL(1) : BOOL(0);
    });
}

extern "C" UINT GetTempFileNameA(const char *pathName, const char *prefix, UINT unique, char *tempFileName) {
    if (tempFileName == nullptr) return 0;
    tempFileName[0] = '\0';
    return zp::guarded(UINT(0), [&] {
        return unique != 0 ? zp::namedOnly(pathName, prefix, unique, tempFileName)
                           : zp::madeFile(pathName, prefix, tempFileName);
    });
}
