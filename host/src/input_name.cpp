/*
 * Checks that an input can be opened, and finds a way for the filter to reach it when its path is
 * too long. OpenInput reads up to 64 KB from the start and gives the reason when the input cannot
 * be opened, is a folder or is empty. FilterName keeps a short path as it is, else makes a
 * temporary link, else loads the whole file. Its destructor removes the link, so the object must
 * outlive the import that uses its name.
 */
#include "input_name.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>

#if !defined(_WIN32)
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace zhost {
namespace {

constexpr size_t kHeadSize = 64 * 1024;

std::string CannotOpen(const std::string &reason) { return "cannot open the input: " + reason; }

#if !defined(_WIN32)
std::string Absolute(const std::string &path) {
    if (!path.empty() && path[0] == '/') return path;
    std::string cwd(4096, '\0');
    if (::getcwd(cwd.data(), cwd.size()) == nullptr) return path;
    cwd.resize(std::strlen(cwd.c_str()));
    return cwd + "/" + path;
}
#endif

}  // namespace

OpenedInput OpenInput(const std::string &path) {
    OpenedInput opened;
#if !defined(_WIN32)
    // O_NONBLOCK: a FIFO without a writer opens at once.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        opened.failure = CannotOpen(std::strerror(errno));
        return opened;
    }
    struct stat info {};
    if (::fstat(fd, &info) != 0) {
        opened.failure = CannotOpen(std::strerror(errno));
    } else if (S_ISDIR(info.st_mode)) {
        opened.failure = CannotOpen("it is a folder");
    } else if (S_ISREG(info.st_mode)) {
        if (info.st_size == 0) {
            opened.failure = "the file is empty";
        } else {
            // Only a regular file is read here, since bytes taken from a pipe would be lost to a
            // later reader. A pipe comes back with neither a failure nor a head.
            opened.head.resize(size_t(std::min<off_t>(info.st_size, off_t(kHeadSize))));
            const ssize_t got = ::pread(fd, opened.head.data(), opened.head.size(), 0);
            opened.head.resize(got > 0 ? size_t(got) : 0);
        }
    }
    ::close(fd);
#else
    // fopen need not set errno on every system, so an older value is cleared first.
    errno = 0;
    std::FILE *file = std::fopen(path.c_str(), "rb");
    if (file == nullptr) {
        opened.failure = CannotOpen(errno != 0 ? std::strerror(errno) : "it cannot be read");
        return opened;
    }
    opened.head.resize(kHeadSize);
    opened.head.resize(std::fread(opened.head.data(), 1, opened.head.size(), file));
    std::fclose(file);
    if (opened.head.empty()) opened.failure = "the file is empty";
#endif
    return opened;
}

FilterName::FilterName(const std::string &path) {
    if (path.size() <= kFilterNameLimit && path.find('\0') == std::string::npos) {
        name_ = path;
        return;
    }
#if !defined(_WIN32)
    const char *tmp = std::getenv("TMPDIR");
    std::string folder = std::string(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") + "/zared-input-XXXXXX";
    // The 10 is the length of "/input.gdf", so the finished link is known to fit before a folder
    // is made. mkdtemp writes the real name over the X's in place.
    if (folder.size() + 10 <= kFilterNameLimit && ::mkdtemp(folder.data()) != nullptr) {
        folder_ = folder;
        const std::string link = folder + "/input.gdf";
        // A relative target would be looked up from the link's own folder, so the path is made
        // absolute.
        if (::symlink(Absolute(path).c_str(), link.c_str()) == 0) {
            link_ = link;
            name_ = link;
            return;
        }
    }
#endif
    // No link: the bytes themselves.
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        readFailure_ = CannotOpen(std::strerror(errno));
        return;
    }
    bytes_.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

FilterName::~FilterName() {
#if !defined(_WIN32)
    // rmdir takes only an empty folder, so the link goes first. A folder whose link could not be
    // made is removed too.
    if (!link_.empty()) ::unlink(link_.c_str());
    if (!folder_.empty()) ::rmdir(folder_.c_str());
#endif
}

}  // namespace zhost
