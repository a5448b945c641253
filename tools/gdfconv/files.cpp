#include "files.h"

// The POSIX form; files_win32.cpp is the Windows one.
#if !defined(_WIN32)

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace gdfconv {
namespace {

constexpr size_t kFilterNameLimit = 259;

std::string Reason() { return std::strerror(errno); }

std::string TempDir() {
    const char *dir = std::getenv("TMPDIR");
    return dir != nullptr && *dir != '\0' ? dir : "/tmp";
}

bool WriteAll(int fd, const uint8_t *data, size_t size) {
    while (size > 0) {
        const ssize_t written = ::write(fd, data, size);
        if (written < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        data += written;
        size -= size_t(written);
    }
    return true;
}

// Copies standard input into a new private file; its name, or empty.
std::string SpoolStandardInput(std::string &error) {
    std::string name = TempDir() + "/gdfconv-input-XXXXXX";
    const int fd = ::mkstemp(name.data());
    if (fd < 0) {
        error = "cannot make a temporary file for standard input: " + Reason();
        return {};
    }
    uint8_t buffer[65536];
    bool ok = true;
    for (;;) {
        const ssize_t got = ::read(STDIN_FILENO, buffer, sizeof buffer);
        if (got == 0) break;
        if (got < 0) {
            if (errno == EINTR) continue;
            error = "cannot read standard input: " + Reason();
            ok = false;
            break;
        }
        if (!WriteAll(fd, buffer, size_t(got))) {
            error = "cannot spool standard input: " + Reason();
            ok = false;
            break;
        }
    }
    if (::close(fd) != 0 && ok) {
        error = "cannot spool standard input: " + Reason();
        ok = false;
    }
    if (!ok) {
        ::unlink(name.c_str());
        return {};
    }
    return name;
}

std::string Absolute(const std::string &path) {
    if (!path.empty() && path[0] == '/') return path;
    std::string cwd(4096, '\0');
    if (::getcwd(cwd.data(), cwd.size()) == nullptr) return path;
    cwd.resize(std::strlen(cwd.c_str()));
    return cwd + "/" + path;
}

}  // namespace

std::optional<PreparedInput> PreparedInput::Prepare(const std::string &input, std::string &error) {
    PreparedInput prepared;
    if (input == "-") {
        prepared.filterName_ = SpoolStandardInput(error);
        if (prepared.filterName_.empty()) return std::nullopt;
        prepared.removeFile_ = prepared.filterName_;
        return prepared;
    }
    if (input.size() <= kFilterNameLimit && input.find('\0') == std::string::npos) {
        prepared.filterName_ = input;
        return prepared;
    }
    std::string dir = TempDir() + "/gdfconv-XXXXXX";
    if (::mkdtemp(dir.data()) == nullptr) {
        error = "cannot make a temporary folder for the long input name: " + Reason();
        return std::nullopt;
    }
    prepared.removeDir_ = dir;
    const std::string link = dir + "/input.gdf";
    if (link.size() > kFilterNameLimit || ::symlink(Absolute(input).c_str(), link.c_str()) != 0) {
        error = "the input's name is too long for the filter";
        return std::nullopt;
    }
    prepared.removeFile_ = link;
    prepared.filterName_ = link;
    return prepared;
}

PreparedInput::PreparedInput(PreparedInput &&other) noexcept
    : filterName_(std::move(other.filterName_)), removeFile_(std::move(other.removeFile_)),
      removeDir_(std::move(other.removeDir_)) {
    other.removeFile_.clear();
    other.removeDir_.clear();
}

PreparedInput::~PreparedInput() {
    if (!removeFile_.empty()) ::unlink(removeFile_.c_str());
    if (!removeDir_.empty()) ::rmdir(removeDir_.c_str());
}

std::string WriteOutput(const std::string &path, const std::vector<uint8_t> &bytes) {
    if (path == "-") {
        if (!WriteAll(STDOUT_FILENO, bytes.data(), bytes.size())) return "cannot write standard output: " + Reason();
        return {};
    }
    struct stat existing {};
    if (::stat(path.c_str(), &existing) == 0 && S_ISDIR(existing.st_mode)) return path + " is a folder";
    std::string temporary = path + ".gdfconv-XXXXXX";
    const int fd = ::mkstemp(temporary.data());
    if (fd < 0) return "cannot create " + path + ": " + Reason();
    // mkstemp makes the file private; give it the usual permissions.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    ::fchmod(fd, 0666 & ~mask);
    std::string error;
    if (!WriteAll(fd, bytes.data(), bytes.size())) error = "cannot write " + path + ": " + Reason();
    if (::close(fd) != 0 && error.empty()) error = "cannot write " + path + ": " + Reason();
    if (error.empty() && ::rename(temporary.c_str(), path.c_str()) != 0)
        error = "cannot create " + path + ": " + Reason();
    if (!error.empty()) ::unlink(temporary.c_str());
    return error;
}

bool SameFile(const std::string &a, const std::string &b) {
    struct stat first {}, second {};
    if (::stat(a.c_str(), &first) != 0 || ::stat(b.c_str(), &second) != 0) return false;
    return first.st_dev == second.st_dev && first.st_ino == second.st_ino;
}

std::string OutputPathInDir(const std::string &dir, const std::string &input, std::string_view extension) {
    const size_t slash = input.find_last_of('/');
    std::string base = slash == std::string::npos ? input : input.substr(slash + 1);
    const size_t dot = base.find_last_of('.');
    if (dot != std::string::npos && dot > 0) base.resize(dot);
    if (base.empty() || base == "." || base == "..") base = "picture";
    std::string path = dir.empty() ? std::string(".") : dir;
    if (path.back() != '/') path += '/';
    return path + base + std::string(extension);
}

}  // namespace gdfconv

#endif
