// The POSIX form of the temporaries: signal handlers and a private folder
// emptied with system calls only. temporaries_win32.cpp is the Windows form.
#include "temporaries.h"

#if !defined(_WIN32)

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <mutex>
#include <set>

#include "temporaries_registry.h"

namespace gdfconv {
namespace {

constexpr size_t kPathSize = 4096;

// The private folder: its path and an open descriptor, for the handler.
char privatePath[kPathSize];
std::atomic<int> privateFd{-1};

// Empties the private folder with system calls only (a handler may not
// allocate), then removes it.
void RemovePrivateFolderContents(int fd) {
    alignas(8) static char entries[8192];
    for (;;) {
        const long got = ::syscall(SYS_getdents64, fd, entries, sizeof entries);
        if (got <= 0) break;
        bool removed = false;
        for (long at = 0; at < got;) {
            const auto *entry = reinterpret_cast<const struct dirent64 *>(entries + at);
            const char *name = entry->d_name;
            const bool dots = name[0] == '.' && (name[1] == 0 || (name[1] == '.' && name[2] == 0));
            if (!dots && ::unlinkat(fd, name, entry->d_type == DT_DIR ? AT_REMOVEDIR : 0) == 0) removed = true;
            at += entry->d_reclen;
        }
        if (!removed) break;
        ::lseek(fd, 0, SEEK_SET);
    }
}

void RemoveAll() {
    registry::RemoveRegistered();
    const int fd = privateFd.load();
    if (fd >= 0) {
        RemovePrivateFolderContents(fd);
        ::rmdir(privatePath);
    }
}

// What a killed run may have left, once it is this old: a run that is still
// alive has long taken its lock by then.
constexpr time_t kLeftoverAge = 60;
const time_t runStart = std::time(nullptr);

// `name` is `prefix` and the six letters or digits mkstemp and mkdtemp add.
bool OfOurPattern(const char *name, const char *prefix) {
    const size_t length = std::strlen(prefix);
    if (std::strncmp(name, prefix, length) != 0 || std::strlen(name) != length + 6) return false;
    for (const char *c = name + length; *c != 0; ++c)
        if (!((*c >= 'a' && *c <= 'z') || (*c >= 'A' && *c <= 'Z') || (*c >= '0' && *c <= '9'))) return false;
    return true;
}

// Opened without following a link: the user's own, of the kind asked for,
// older than the run by kLeftoverAge, and locked by no one (the lock is then
// ours until `fd` closes). -1 otherwise.
int OpenLeftover(int folder, const char *name, bool isFolder, struct stat &info) {
    const int flags = O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC | (isFolder ? O_DIRECTORY : 0);
    const int fd = ::openat(folder, name, flags);
    if (fd < 0) return -1;
    const bool ours = ::fstat(fd, &info) == 0 && info.st_uid == ::geteuid() &&
                      (isFolder ? S_ISDIR(info.st_mode) : S_ISREG(info.st_mode)) &&
                      info.st_mtime < runStart - kLeftoverAge && ::flock(fd, LOCK_EX | LOCK_NB) == 0;
    if (ours) return fd;
    ::close(fd);
    return -1;
}

// Empties the folder `fd` (a private folder holds files and one level of folders).
void EmptyFolder(int fd, int depth) {
    DIR *listing = ::fdopendir(::dup(fd));
    if (listing == nullptr) return;
    while (const dirent *entry = ::readdir(listing)) {
        const char *name = entry->d_name;
        if (name[0] == '.' && (name[1] == 0 || (name[1] == '.' && name[2] == 0))) continue;
        struct stat info {};
        if (::fstatat(fd, name, &info, AT_SYMLINK_NOFOLLOW) != 0) continue;
        if (S_ISDIR(info.st_mode) && depth < 4) {
            const int inner = ::openat(fd, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
            if (inner >= 0) {
                EmptyFolder(inner, depth + 1);
                ::close(inner);
            }
            ::unlinkat(fd, name, AT_REMOVEDIR);
        } else {
            ::unlinkat(fd, name, 0);
        }
    }
    ::closedir(listing);
}

// Calls `each` with every name in `path` of our pattern.
template <typename Each> void ForEachOfOurPattern(const std::string &path, const char *prefix, Each each) {
    const int folder = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder < 0) return;
    if (DIR *listing = ::fdopendir(::dup(folder))) {
        while (const dirent *entry = ::readdir(listing))
            if (OfOurPattern(entry->d_name, prefix)) each(folder, entry->d_name);
        ::closedir(listing);
    }
    ::close(folder);
}

void RemoveKilledRunsFolders(const std::string &parent) {
    ForEachOfOurPattern(parent, "gdfconv-", [](int folder, const char *name) {
        struct stat info {};
        const int fd = OpenLeftover(folder, name, true, info);
        if (fd < 0) return;
        EmptyFolder(fd, 0);
        ::unlinkat(folder, name, AT_REMOVEDIR);
        ::close(fd);
    });
}

extern "C" void OnSignal(int signal) {
    registry::RequestStop();
    RemoveAll();
    std::signal(signal, SIG_DFL);
    std::raise(signal);
}

}  // namespace


namespace registry {

bool RemoveFileNamed(const char *path) { return ::unlink(path) == 0 || errno == ENOENT; }
bool RemoveFolderNamed(const char *path) { return ::rmdir(path) == 0 || errno == ENOENT; }

}  // namespace registry

void RemoveTemporariesOnSignal() {
    static std::once_flag once;
    std::call_once(once, [] {
        // SIGPIPE too: a reader of standard output that goes away ends gdfconv
        // as usual, but without leaving anything behind.
        for (int signal : {SIGINT, SIGTERM, SIGHUP, SIGPIPE}) {
            struct sigaction old {};
            if (::sigaction(signal, nullptr, &old) == 0 && old.sa_handler == SIG_IGN) continue;
            struct sigaction action {};
            action.sa_handler = OnSignal;
            sigemptyset(&action.sa_mask);
            for (int blocked : {SIGINT, SIGTERM, SIGHUP, SIGPIPE}) sigaddset(&action.sa_mask, blocked);
            ::sigaction(signal, &action, nullptr);
        }
    });
}

void UsePrivateTemporaryFolder() {
    std::string error;
    const std::string parent = TemporaryFolder(error);
    if (parent.empty()) return;
    RemoveKilledRunsFolders(parent);
    std::string path = parent + "/gdfconv-XXXXXX";
    if (path.size() >= kPathSize || ::mkdtemp(path.data()) == nullptr) return;
    const int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        ::rmdir(path.c_str());
        return;
    }
    HoldFile(fd);
    std::memcpy(privatePath, path.c_str(), path.size() + 1);
    privateFd = fd;
    ::setenv("TMPDIR", path.c_str(), 1);
}

void HoldFile(int fd) { [[maybe_unused]] const int held = ::flock(fd, LOCK_EX | LOCK_NB); }

void RemoveLeftoversOfKilledRuns(const std::vector<std::string> &folders) {
    for (const auto &path : folders)
        ForEachOfOurPattern(path, ".gdfconv-", [](int folder, const char *name) {
            struct stat info {};
            const int fd = OpenLeftover(folder, name, false, info);
            if (fd < 0) return;
            // Still the file that was looked at, not one put there since.
            struct stat now {};
            if (::fstatat(folder, name, &now, AT_SYMLINK_NOFOLLOW) == 0 && now.st_ino == info.st_ino &&
                now.st_dev == info.st_dev)
                ::unlinkat(folder, name, 0);
            ::close(fd);
        });
}

void RemovePrivateTemporaryFolder() {
    const int fd = privateFd.exchange(-1);
    if (fd < 0) return;
    RemovePrivateFolderContents(fd);
    ::close(fd);
    ::rmdir(privatePath);
}

std::string TemporaryFolder(std::string &error) {
    const char *given = std::getenv("TMPDIR");
    std::string dir = given != nullptr && *given != '\0' ? given : "/tmp";
    if (dir.front() != '/') {
        // A relative TMPDIR is taken from the folder gdfconv was started in.
        std::string cwd(4096, '\0');
        if (::getcwd(cwd.data(), cwd.size()) == nullptr) {
            error = "the temporary folder " + dir + " cannot be found: " + std::strerror(errno);
            return {};
        }
        cwd.resize(std::strlen(cwd.c_str()));
        dir = cwd + "/" + dir;
    }
    struct stat info {};
    if (::stat(dir.c_str(), &info) != 0) {
        error = "the temporary folder " + dir + " cannot be used: " + std::strerror(errno) + " (check TMPDIR)";
        return {};
    }
    if (!S_ISDIR(info.st_mode)) {
        error = "the temporary folder " + dir + " is not a folder (check TMPDIR)";
        return {};
    }
    if (::access(dir.c_str(), W_OK | X_OK) != 0) {
        error = "the temporary folder " + dir + " cannot be written: " + std::strerror(errno) + " (check TMPDIR)";
        return {};
    }
    return dir;
}

}  // namespace gdfconv

#endif
