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

extern "C" void OnSignal(int signal) {
    registry::RequestStop();
    RemoveAll();
    std::signal(signal, SIG_DFL);
    std::raise(signal);
}

// When this run began: what a killed run left is older.
const timespec runStart = [] {
    timespec now {};
    ::clock_gettime(CLOCK_REALTIME, &now);
    return now;
}();

bool BeforeThisRun(const timespec &when) {
    return when.tv_sec < runStart.tv_sec || (when.tv_sec == runStart.tv_sec && when.tv_nsec < runStart.tv_nsec);
}

// `name` is "prefix" and six more characters, as mkdtemp and mkostemp make them.
bool MadeByUs(const char *name, const char *prefix) {
    const size_t length = std::strlen(prefix);
    return std::strncmp(name, prefix, length) == 0 && std::strlen(name) == length + 6;
}

// Removes the entry `name` of `dir` when it is ours, older than this run and
// unlocked (its run is gone); a folder is emptied first.
void RemoveIfStale(int dir, const char *name, bool folder) {
    const int fd = ::openat(dir, name, (folder ? O_RDONLY | O_DIRECTORY : O_RDONLY) | O_NOFOLLOW | O_CLOEXEC |
                                           O_NONBLOCK | O_NOCTTY);
    if (fd < 0) return;
    struct stat info {};
    const bool stale = ::fstat(fd, &info) == 0 && info.st_uid == ::getuid() && BeforeThisRun(info.st_mtim) &&
                       (folder ? S_ISDIR(info.st_mode) : S_ISREG(info.st_mode)) &&
                       ::flock(fd, LOCK_EX | LOCK_NB) == 0;
    if (stale) {
        if (folder) RemovePrivateFolderContents(fd);
        ::unlinkat(dir, name, folder ? AT_REMOVEDIR : 0);
    }
    ::close(fd);
}

void RemoveStaleEntries(const std::string &folder, const char *prefix, bool folders) {
    DIR *dir = ::opendir(folder.c_str());
    if (dir == nullptr) return;
    while (const dirent *entry = ::readdir(dir))
        if (MadeByUs(entry->d_name, prefix)) RemoveIfStale(::dirfd(dir), entry->d_name, folders);
    ::closedir(dir);
}

}  // namespace

void RemoveStaleOutputsIn(const std::string &folder) {
    static std::mutex mutex;
    static std::set<std::string> seen;
    {
        const std::lock_guard lock(mutex);
        if (!seen.insert(folder).second) return;
    }
    RemoveStaleEntries(folder, ".gdfconv-", false);
}

void HoldHiddenOutput(int fd) { ::flock(fd, LOCK_EX | LOCK_NB); }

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
    std::string path = parent + "/gdfconv-XXXXXX";
    if (path.size() >= kPathSize || ::mkdtemp(path.data()) == nullptr) return;
    const int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        ::rmdir(path.c_str());
        return;
    }
    // Held while this run lives: a later run removes the folder only once it is free.
    ::flock(fd, LOCK_EX | LOCK_NB);
    std::memcpy(privatePath, path.c_str(), path.size() + 1);
    privateFd = fd;
    ::setenv("TMPDIR", path.c_str(), 1);
    RemoveStaleEntries(parent, "gdfconv-", true);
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
