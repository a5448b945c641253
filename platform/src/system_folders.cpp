// The system folders: the configuration folder that stands in for the Windows
// directory, and the folder for temporary files.
#include "system_folders.h"
#include "text.h"
#include "boundary.h"
#include "zplatform/testing.h"
#include "zplatform/win32.h"

#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <optional>

namespace zp {
namespace {

// The system-wide configuration folder, where a profile shared by every user
// lives. Tests point it elsewhere with ZpSetWindowsDirectory.
constexpr const char *kDefaultWindowsDirectory = "/etc/zared";

struct FolderSetting {
    std::mutex mutex;
    std::optional<std::string> overridden;
};
// Never destroyed: modules may ask while statics are torn down.
FolderSetting &setting() {
    static FolderSetting *instance = new FolderSetting;
    return *instance;
}

// Windows convention for a folder query: the length when it fits with its NUL,
// else the size needed (NUL included) and nothing written.
DWORD reportFolder(const std::string &folder, char *buffer, size_t size) {
    if (buffer == nullptr || folder.size() + 1 > size) return DWORD(folder.size() + 1);
    return DWORD(copyCut(folder, buffer, size));
}

}  // namespace

std::string temporaryFolder() {
    const char *fromEnvironment = std::getenv("TMPDIR");
    std::string folder = fromEnvironment != nullptr ? fromEnvironment : "";
    if (folder.empty()) folder = "/tmp/";
    if (folder.front() != '/') {
        // Relative to the current folder, made absolute now: a name handed
        // out must keep naming the same file whatever folder its user is in.
        char current[PATH_MAX];
        if (::getcwd(current, sizeof current) == nullptr || current[0] != '/') return "/tmp/";
        std::string absolute = current;
        if (absolute.back() != '/') absolute.push_back('/');
        folder = std::filesystem::path(absolute + folder).lexically_normal().string();
    }
    if (folder.back() != '/') folder.push_back('/');
    return folder;
}

std::string windowsDirectory() {
    FolderSetting &folders = setting();
    std::lock_guard<std::mutex> guard(folders.mutex);
    std::string folder = folders.overridden.value_or(kDefaultWindowsDirectory);
    while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
    return folder;
}

}  // namespace zp

extern "C" {

#if defined(ZARED_TEST_HOOKS)
void ZpSetWindowsDirectory(const char *directory) {
    zp::guarded([&] {
        zp::FolderSetting &folders = zp::setting();
        std::lock_guard<std::mutex> guard(folders.mutex);
        if (directory != nullptr)
            folders.overridden = directory;
        else
            folders.overridden.reset();
    });
}
#endif

UINT GetWindowsDirectoryA(char *buffer, UINT size) {
    return zp::guarded(UINT(0), [&] { return UINT(zp::reportFolder(zp::windowsDirectory(), buffer, size)); });
}

DWORD GetTempPathA(DWORD size, char *buffer) {
    return zp::guarded(DWORD(0), [&] { return zp::reportFolder(zp::temporaryFolder(), buffer, size); });
}

}  // extern "C"
