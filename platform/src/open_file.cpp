// OpenFile, for the existence test only: the file is opened to prove it can
// be, and closed again at once.
#include "system_folders.h"
#include "text.h"
#include "boundary.h"
#include "zplatform/win32.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <string>

namespace zp {
namespace {

constexpr WORD kErrorFileNotFound = 2;
constexpr WORD kErrorInvalidParameter = 87;
// Any value but HFILE_ERROR: no file is left open behind it.
constexpr HFILE kExistsResult = 1;

bool isReadableRegularFile(const std::string &path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) return false;
    struct stat status {};
    const bool regular = ::fstat(fd, &status) == 0 && S_ISREG(status.st_mode);
    ::close(fd);
    return regular;
}

std::string absolutePath(const std::string &path) {
    std::error_code error;
    std::filesystem::path full = std::filesystem::absolute(path, error);
    if (error) return path;
    return full.lexically_normal().string();
}

}  // namespace
}  // namespace zp

extern "C" HFILE OpenFile(const char *fileName, OFSTRUCT *openBuffer, UINT style) {
    return zp::guarded(HFILE(HFILE_ERROR), [&]() -> HFILE {
        if (openBuffer != nullptr) {
            std::memset(openBuffer, 0, sizeof *openBuffer);
            openBuffer->cBytes = BYTE(sizeof *openBuffer);
            openBuffer->fFixedDisk = 1;
        }
        auto fail = [&](WORD code) {
            if (openBuffer != nullptr) openBuffer->nErrCode = code;
            return HFILE_ERROR;
        };
        // Only the existence test is offered.
        if (fileName == nullptr || fileName[0] == '\0' || (style & OF_EXIST) == 0) return fail(zp::kErrorInvalidParameter);

        const std::string name = fileName;
        std::string candidates[2] = {name, {}};
        if (name.find('/') == std::string::npos) {
            const std::string windows = zp::windowsDirectory();
            if (!windows.empty()) candidates[1] = windows + "/" + name;
        }
        for (const std::string &candidate : candidates) {
            if (candidate.empty() || !zp::isReadableRegularFile(candidate)) continue;
            // The record holds at most OFS_MAXPATHNAME - 1 characters of the path.
            if (openBuffer != nullptr)
                zp::copyCut(zp::absolutePath(candidate), openBuffer->szPathName, sizeof openBuffer->szPathName);
            return zp::kExistsResult;
        }
        return fail(zp::kErrorFileNotFound);
    });
}
