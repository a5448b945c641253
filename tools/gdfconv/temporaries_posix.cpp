// The POSIX form of the temporaries: signal handlers and a private folder
// emptied with system calls only. temporaries_win32.cpp is the Windows form.
#include "temporaries.h"

#if !defined(_WIN32)

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <mutex>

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
    std::string path = parent + "/gdfconv-XXXXXX";
    if (path.size() >= kPathSize || ::mkdtemp(path.data()) == nullptr) return;
    const int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        ::rmdir(path.c_str());
        return;
    }
    std::memcpy(privatePath, path.c_str(), path.size() + 1);
    privateFd = fd;
    ::setenv("TMPDIR", path.c_str(), 1);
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
