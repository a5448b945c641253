// Names of temporary files: <folder>/<up to 3 prefix characters><4 hex
// digits>.TMP. With no number given, the file is made here, exclusively and
// private to the user, so nobody can slip a file or link in under the name.
#include "zplatform/win32.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>

namespace zp {
namespace {

constexpr unsigned kNumberCount = 0x10000;  // four hex digits

// The name for number, or empty when the folder is unusable or the prefix
// would lead out of it.
std::string tempFileName(const char *folder, const char *prefix, unsigned number) {
    if (folder == nullptr || folder[0] == '\0') return {};
    std::string name = folder;
    if (name.back() != '/') name.push_back('/');
    const std::string shortPrefix = prefix != nullptr ? std::string(prefix).substr(0, 3) : std::string();
    if (shortPrefix.find('/') != std::string::npos) return {};
    char digits[8];
    std::snprintf(digits, sizeof digits, "%04X", number & 0xFFFFu);
    return name + shortPrefix + digits + ".TMP";
}

unsigned startingNumber() {
    std::random_device device;
    const auto now = uint64_t(std::chrono::steady_clock::now().time_since_epoch().count());
    return unsigned((uint64_t(device()) ^ now ^ uint64_t(::getpid())) % (kNumberCount - 1)) + 1;
}

bool fits(const std::string &name) { return name.size() + 1 <= MAX_PATH; }

}  // namespace
}  // namespace zp

extern "C" UINT GetTempFileNameA(const char *pathName, const char *prefix, UINT unique, char *tempFileName) {
    if (tempFileName == nullptr) return 0;
    tempFileName[0] = '\0';
    if (unique != 0) {
        // A number given: only the name is made, from its low 16 bits.
        const std::string name = zp::tempFileName(pathName, prefix, unique);
        if (name.empty() || !zp::fits(name)) return 0;
        name.copy(tempFileName, name.size());
        tempFileName[name.size()] = '\0';
        return unique;
    }
    unsigned number = zp::startingNumber();
    for (unsigned tried = 0; tried < zp::kNumberCount - 1; ++tried, number = number % (zp::kNumberCount - 1) + 1) {
        const std::string name = zp::tempFileName(pathName, prefix, number);
        if (name.empty() || !zp::fits(name)) return 0;
        const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY, 0600);
        if (fd < 0) {
            if (errno == EEXIST) continue;
            return 0;
        }
        ::close(fd);
        name.copy(tempFileName, name.size());
        tempFileName[name.size()] = '\0';
        return number;
    }
    return 0;
}
