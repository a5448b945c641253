#include "files.h"

#include "zared/zared_records.h"

#include <cstdio>

namespace gdfconv {

std::string SecondsInWords(double seconds) {
    char text[32];
    std::snprintf(text, sizeof text, "%g", seconds);
    return std::string(text) + (seconds == 1 ? " second" : " seconds");
}

}  // namespace gdfconv

// The POSIX form; files_win32.cpp is the Windows one.
#if !defined(_WIN32)

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <unordered_set>

#include "zcommon/ascii.h"

#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <climits>
#include <cstring>
#include <ostream>
#include <streambuf>

namespace gdfconv {
namespace {

constexpr size_t kFilterNameLimit = ZARED_FILE_NAME_FIELD - 1;  // the filter's field, its end included
constexpr size_t kHeadSize = 64 * 1024;
constexpr int kMaxLinks = 40;

std::string Reason() { return std::strerror(errno); }

class FileDescriptor {
public:
    explicit FileDescriptor(int fd = -1) : fd_(fd) {}
    ~FileDescriptor() { Close(); }
    FileDescriptor(const FileDescriptor &) = delete;
    FileDescriptor &operator=(const FileDescriptor &) = delete;
    void Reset(int fd) {
        Close();
        fd_ = fd;
    }
    int get() const { return fd_; }
    // 0, or the errno of a failed close.
    int Close() {
        if (fd_ < 0) return 0;
        const int result = ::close(fd_);
        fd_ = -1;
        return result == 0 ? 0 : errno;
    }

private:
    int fd_;
};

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

// Copies what `fd` gives into the temporary file `out`, within the limits.
bool Spool(int fd, int out, const std::string &what, const InputLimits &limits, std::vector<uint8_t> &head,
           std::string &error) {
    using Clock = std::chrono::steady_clock;
    const bool timed = limits.timeoutSeconds > 0;
    const auto deadline = Clock::now() + std::chrono::duration_cast<Clock::duration>(
                                             std::chrono::duration<double>(timed ? limits.timeoutSeconds : 0));
    uint8_t buffer[65536];
    uint64_t total = 0;
    for (;;) {
        if (StopRequested()) {
            error = "stopped";
            return false;
        }
        // Wait in short steps, so that a signal or the deadline is seen.
        int wait = 200;
        if (timed) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
            if (left <= 0) {
                error = "no end of " + what + " within " + SecondsInWords(limits.timeoutSeconds) +
                        " (--timeout); is anything writing to it?";
                return false;
            }
            wait = int(std::min<long long>(left, wait));
        }
        pollfd ready{fd, POLLIN, 0};
        const int polled = ::poll(&ready, 1, wait);
        if (polled < 0 && errno != EINTR) {
            error = "cannot read " + what + ": " + Reason();
            return false;
        }
        if (polled <= 0) continue;
        const ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got == 0) return true;
        if (got < 0) {
            if (errno == EINTR || errno == EAGAIN) continue;
            error = "cannot read " + what + ": " + Reason();
            return false;
        }
        total += uint64_t(got);
        if (total > limits.maxSpooled) {
            error = what + " is larger than " + SizeInWords(limits.maxSpooled) + " (--max-input)";
            return false;
        }
        if (head.size() < kHeadSize)
            head.insert(head.end(), buffer, buffer + std::min<size_t>(size_t(got), kHeadSize - head.size()));
        if (!WriteAll(out, buffer, size_t(got))) {
            error = "cannot keep a copy of " + what + ": " + Reason();
            return false;
        }
    }
}

std::string Absolute(const std::string &path) {
    if (!path.empty() && path[0] == '/') return path;
    std::string cwd(4096, '\0');
    if (::getcwd(cwd.data(), cwd.size()) == nullptr) return path;
    cwd.resize(std::strlen(cwd.c_str()));
    return cwd + "/" + path;
}

std::string FolderOf(const std::string &path) {
    const size_t slash = path.find_last_of('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

// Where the links of an output's last part lead.
struct FollowedLinks {
    std::string target;        // what they name (which may not exist yet); empty: not followed
    std::string refusal;       // why not, when not followed
    bool allOfTheUser = true;  // every link followed belongs to the user running
};

// A link the system's rule for shared folders would not follow: one in a
// sticky folder that everyone may write to, whose owner is neither the
// folder's owner nor the user running. Anyone can plant such a link (in
// /tmp, say) to make a program that writes there write somewhere else.
bool PlantedInASharedFolder(const std::string &link, const struct stat &info) {
    if (info.st_uid == ::geteuid()) return false;
    struct stat folder {};
    if (::stat(FolderOf(link).c_str(), &folder) != 0) return true;
    const bool shared = (folder.st_mode & S_ISVTX) != 0 && (folder.st_mode & S_IWOTH) != 0;
    return shared && info.st_uid != folder.st_uid;
}

// `path` with the symbolic links of its last part followed, each only where
// that rule lets it be.
FollowedLinks FollowLinks(std::string path) {
    FollowedLinks followed;
    for (int hops = 0; hops < kMaxLinks; ++hops) {
        struct stat info {};
        if (::lstat(path.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) {
            followed.target = path;
            return followed;
        }
        if (PlantedInASharedFolder(path, info)) {
            followed.refusal = "will not follow the link " + path +
                               ": it belongs to another user, in a folder that everyone may write to";
            return followed;
        }
        if (info.st_uid != ::geteuid()) followed.allOfTheUser = false;
        std::string target(size_t(info.st_size > 0 ? info.st_size : 4096) + 1, '\0');
        const ssize_t length = ::readlink(path.c_str(), target.data(), target.size());
        if (length < 0) {
            followed.target = path;
            return followed;
        }
        target.resize(size_t(length));
        path = !target.empty() && target[0] == '/' ? target : FolderOf(path) + "/" + target;
    }
    followed.refusal = "cannot follow the links of " + path + ": " + std::strerror(ELOOP);
    return followed;
}

// The standard stream a name stands for (/dev/stdout, /dev/fd/1), else -1.
int StandardStreamNamed(const std::string &path) {
    for (int fd : {1, 2}) {
        const std::string number = std::to_string(fd);
        if (path == "/dev/fd/" + number || path == "/proc/self/fd/" + number) return fd;
    }
    if (path == "/dev/stdout") return 1;
    if (path == "/dev/stderr") return 2;
    return -1;
}

// Why an output stopped being written, other than an error of the system.
enum class Refusal { None, TooLarge, TimedOut, Stopped };

// A stream onto a file descriptor, written 64 KiB at a time within the
// output's limits; the first failure of a write stops it and is kept. A
// pipe, FIFO or device is waited on before each write, so that a reader
// that takes nothing cannot hold the conversion past its deadline.
class DescriptorBuffer : public std::streambuf {
public:
    DescriptorBuffer(int fd, const OutputLimits &limits) : fd_(fd), limits_(limits) {
        setp(buffer_, buffer_ + sizeof buffer_);
        struct stat info {};
        waited_ = ::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode);
        const int flags = ::fcntl(fd, F_GETFL);
        blocking_ = flags < 0 || (flags & O_NONBLOCK) == 0;
    }
    int Failure() const { return failure_; }
    Refusal Refused() const { return refused_; }

protected:
    int_type overflow(int_type c) override {
        if (!Drain()) return traits_type::eof();
        if (!traits_type::eq_int_type(c, traits_type::eof())) {
            *pptr() = traits_type::to_char_type(c);
            pbump(1);
        }
        return traits_type::not_eof(c);
    }
    std::streamsize xsputn(const char *data, std::streamsize size) override {
        if (size < std::streamsize(sizeof buffer_)) return std::streambuf::xsputn(data, size);
        if (!Drain() || !Send(data, size_t(size))) return 0;
        return size;
    }
    int sync() override { return Drain() ? 0 : -1; }
    // A file that can seek (not a pipe, and not one opened to append, where
    // every write goes to the end) can be sought, to write a header last.
    pos_type seekoff(off_type offset, std::ios_base::seekdir dir, std::ios_base::openmode which) override {
        const int flags = ::fcntl(fd_, F_GETFL);
        if (!(which & std::ios_base::out) || flags < 0 || (flags & O_APPEND) != 0 || !Drain()) return pos_type(-1);
        const int whence = dir == std::ios_base::beg ? SEEK_SET : dir == std::ios_base::cur ? SEEK_CUR : SEEK_END;
        const off_t at = ::lseek(fd_, off_t(offset), whence);
        return at < 0 ? pos_type(-1) : pos_type(at);
    }
    pos_type seekpos(pos_type position, std::ios_base::openmode which) override {
        return seekoff(off_type(position), std::ios_base::beg, which);
    }

private:
    bool Refuse(Refusal why) {
        refused_ = why;
        failure_ = ECANCELED;
        return false;
    }
    bool Send(const char *data, size_t size) {
        if (failure_ != 0) return false;
        if (size > limits_.maxBytes - std::min(written_, limits_.maxBytes)) return Refuse(Refusal::TooLarge);
        written_ += size;
        while (size > 0) {
            if (StopRequested()) return Refuse(Refusal::Stopped);
            if (limits_.deadline.Passed()) return Refuse(Refusal::TimedOut);
            size_t chunk = size;
            // Without a deadline a blocking write may wait as long as it takes.
            if (waited_ && (limits_.deadline.Timed() || !blocking_)) {
                pollfd ready{fd_, POLLOUT, 0};
                const int polled = ::poll(&ready, 1, limits_.deadline.WaitMilliseconds(200));
                if (polled < 0 && errno != EINTR) break;
                if (polled <= 0) continue;
                // Once it polls writable, a blocking pipe takes this much without waiting.
                if (blocking_) chunk = std::min<size_t>(chunk, PIPE_BUF);
            }
            const ssize_t written = ::write(fd_, data, chunk);
            if (written < 0) {
                if (errno == EINTR || errno == EAGAIN) continue;
                break;
            }
            data += written;
            size -= size_t(written);
        }
        if (size == 0) return true;
        failure_ = errno != 0 ? errno : EIO;
        return false;
    }
    bool Drain() {
        const bool sent = Send(pbase(), size_t(pptr() - pbase()));
        setp(buffer_, buffer_ + sizeof buffer_);
        return sent;
    }
    int fd_;
    const OutputLimits &limits_;
    bool waited_ = false, blocking_ = true;
    uint64_t written_ = 0;
    int failure_ = 0;
    Refusal refused_ = Refusal::None;
    char buffer_[64 * 1024];
};

std::string RefusalInWords(Refusal why, const OutputLimits &limits) {
    switch (why) {
    case Refusal::TooLarge:
        return zhost::OutputTooLarge(limits.maxBytes);
    case Refusal::TimedOut: return "not finished within " + SecondsInWords(limits.deadline.Seconds()) + " (--timeout)";
    case Refusal::Stopped: return "stopped";
    case Refusal::None: break;
    }
    return {};
}

// Runs `produce` onto `fd`; empty when all of it was written, else why not
// (`name` is what the messages call the file).
std::string ProduceInto(int fd, const std::string &name, const OutputProducer &produce, const OutputLimits &limits) {
    DescriptorBuffer buffer(fd, limits);
    std::ostream out(&buffer);
    std::string produced = produce(out);
    out.flush();
    if (buffer.Refused() != Refusal::None) return RefusalInWords(buffer.Refused(), limits);
    if (buffer.Failure() != 0) return "cannot write " + name + ": " + std::strerror(buffer.Failure());
    if (!produced.empty()) return produced;
    if (!out) return "cannot write " + name;
    return {};
}

// Opens a device, FIFO or socket for writing. A FIFO opens only once it has
// a reader: that is waited for within the deadline.
int OpenInPlace(const std::string &path, const OutputLimits &limits, std::string &error) {
    for (;;) {
        const int fd = ::open(path.c_str(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
        if (fd >= 0) return fd;
        if (errno != ENXIO && errno != EINTR) break;
        if (StopRequested()) {
            error = "stopped";
            return -1;
        }
        if (limits.deadline.Passed()) {
            error = "nothing read from " + path + " within " + SecondsInWords(limits.deadline.Seconds()) +
                    " (--timeout); is anything reading it?";
            return -1;
        }
        ::poll(nullptr, 0, limits.deadline.WaitMilliseconds(50));
    }
    error = "cannot open " + path + " for writing: " + Reason();
    return -1;
}

std::string WriteInPlace(const std::string &path, const OutputProducer &produce, const OutputLimits &limits) {
    std::string error;
    FileDescriptor fd(OpenInPlace(path, limits, error));
    if (fd.get() < 0) return error;
    if (std::string failed = ProduceInto(fd.get(), path, produce, limits); !failed.empty()) return failed;
    if (const int failed = fd.Close(); failed != 0) return "cannot write " + path + ": " + std::strerror(failed);
    return {};
}

// The permissions a new output gets: what the mask gives a new file. Read
// once before any thread starts, since reading it means setting it.
mode_t ReadCreationMask() {
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return mask;
}
const mode_t kCreationMask = ReadCreationMask();

// A file without a name in `folder`, open for writing, with a new file's
// permissions; -1 where the folder's file system makes none. Nothing needs
// removing if the run stops, and it costs the folder no entry until it is
// named, so conversions side by side do not queue on the folder.
int OpenUnnamedIn(const std::string &folder) {
#if defined(O_TMPFILE)
    return ::open(folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
#else
    return -1;
#endif
}

// Gives the unnamed file `fd` the name `target`; like link(), never over a
// name that is there. 0, or the errno.
int NameUnnamed(int fd, const std::string &target) {
    const std::string self = "/proc/self/fd/" + std::to_string(fd);
    return ::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, target.c_str(), AT_SYMLINK_FOLLOW) == 0 ? 0 : errno;
}

// A new file `target` written unnamed and named once complete. Empty on
// success; kNotNamed when this system cannot name it (nothing was created),
// else the reason.
constexpr char kNotNamed[] = "\x01";
std::string CreateUnnamed(const std::string &target, const OutputProducer &produce, const OutputLimits &limits) {
    FileDescriptor fd(OpenUnnamedIn(FolderOf(target)));
    if (fd.get() < 0) return kNotNamed;
    if (std::string failed = ProduceInto(fd.get(), target, produce, limits); !failed.empty()) return failed;
    if (const int failed = NameUnnamed(fd.get(), target); failed != 0) {
        if (failed == EEXIST) return target + " appeared while it was being written; it is left alone";
        return kNotNamed; // no /proc: made with a name instead
    }
    struct stat made {};
    const bool known = ::fstat(fd.get(), &made) == 0;
    if (const int failed = fd.Close(); failed != 0) {
        // Not all of it may have reached the file: the name goes again, if it is still ours.
        struct stat now {};
        if (known && ::lstat(target.c_str(), &now) == 0 && now.st_ino == made.st_ino && now.st_dev == made.st_dev)
            ::unlink(target.c_str());
        return "cannot write " + target + ": " + std::strerror(failed);
    }
    return {};
}

// Writes a new file beside `target` and renames it over `target`: a
// regular file (`existing`), or nothing at all.
std::string ReplaceAtomically(const std::string &target, const struct stat *existing,
                              const OutputProducer &produce, const OutputLimits &limits) {
    if (existing == nullptr) {
        if (std::string made = CreateUnnamed(target, produce, limits); made != kNotNamed) return made;
    }
    // A short name of its own, so that a long output name does not grow too long.
    std::string name = FolderOf(target) + "/.gdfconv-XXXXXX";
    const int raw = ::mkostemp(name.data(), O_CLOEXEC);
    if (raw < 0) return "cannot create a file in the folder of " + target + ": " + Reason();
    FileDescriptor fd(raw);
    HoldFile(fd.get()); // so that a later run does not take it for one a killed run left
    Temporary temporary(name, Temporary::Kind::File);
    if (existing != nullptr) {
        // Keep who owns the file where we may, and its permissions.
        [[maybe_unused]] const int owned = ::fchown(fd.get(), existing->st_uid, existing->st_gid);
        ::fchmod(fd.get(), existing->st_mode & 07777);
    } else {
        ::fchmod(fd.get(), 0666 & ~kCreationMask);
    }
    if (std::string failed = ProduceInto(fd.get(), target, produce, limits); !failed.empty()) return failed;
    if (const int failed = fd.Close(); failed != 0) return "cannot write " + target + ": " + std::strerror(failed);
    if (existing != nullptr) {
        // It must still be the regular file we looked at.
        struct stat now {};
        if (::lstat(target.c_str(), &now) != 0 || !S_ISREG(now.st_mode) || now.st_ino != existing->st_ino ||
            now.st_dev != existing->st_dev)
            return target + " changed while it was being written; it is left alone";
        if (::rename(name.c_str(), target.c_str()) != 0) return "cannot replace " + target + ": " + Reason();
    } else {
        // link() never replaces a name that appeared meanwhile.
        if (::link(name.c_str(), target.c_str()) != 0) {
            if (errno == EEXIST) return target + " appeared while it was being written; it is left alone";
            if (::rename(name.c_str(), target.c_str()) != 0) return "cannot create " + target + ": " + Reason();
            temporary.Keep();
        }
    }
    return {};
}

}  // namespace

std::optional<PreparedInput> PreparedInput::Prepare(const std::string &input, const InputLimits &limits,
                                                    std::string &error) {
    PreparedInput prepared;
    int spoolFrom = -1;
    std::string what;
    FileDescriptor opened;
    if (input == "-") {
        spoolFrom = STDIN_FILENO;
        what = "the input"; // messages name the file "standard input" already
    } else {
        // O_NONBLOCK: a FIFO without a writer opens at once (the timeout then applies).
        opened.Reset(::open(input.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
        if (opened.get() < 0) {
            error = "cannot open the input: " + Reason();
            return std::nullopt;
        }
        struct stat info {};
        if (::fstat(opened.get(), &info) != 0) {
            error = "cannot open the input: " + Reason();
            return std::nullopt;
        }
        if (S_ISDIR(info.st_mode)) {
            error = "cannot open the input: it is a folder";
            return std::nullopt;
        }
        if (S_ISREG(info.st_mode)) {
            if (info.st_size == 0) {
                error = "the file is empty";
                return std::nullopt;
            }
            prepared.head_.resize(size_t(std::min<off_t>(info.st_size, off_t(kHeadSize))));
            const ssize_t got = ::pread(opened.get(), prepared.head_.data(), prepared.head_.size(), 0);
            prepared.head_.resize(got > 0 ? size_t(got) : 0);
        } else {
            spoolFrom = opened.get();
            what = "the input";
        }
    }

    if (spoolFrom >= 0) {
        std::string folder = TemporaryFolder(error);
        if (folder.empty()) return std::nullopt;
        std::string name = folder + "/gdfconv-input-XXXXXX";
        const int raw = ::mkostemp(name.data(), O_CLOEXEC);
        if (raw < 0) {
            error = "cannot make a temporary file in " + folder + ": " + Reason();
            return std::nullopt;
        }
        FileDescriptor out(raw);
        prepared.spooled_ = Temporary(name, Temporary::Kind::File);
        if (!Spool(spoolFrom, out.get(), what, limits, prepared.head_, error)) return std::nullopt;
        if (const int failed = out.Close(); failed != 0) {
            error = "cannot keep a copy of " + what + ": " + std::strerror(failed);
            return std::nullopt;
        }
        if (prepared.head_.empty()) {
            error = what + " is empty";
            return std::nullopt;
        }
        prepared.filterName_ = name;
    } else {
        prepared.filterName_ = input;
    }
    if (prepared.filterName_.size() <= kFilterNameLimit && prepared.filterName_.find('\0') == std::string::npos)
        return prepared;

    std::string folder = TemporaryFolder(error);
    if (folder.empty()) return std::nullopt;
    std::string dir = folder + "/gdfconv-XXXXXX";
    if (::mkdtemp(dir.data()) == nullptr) {
        error = "cannot make a temporary folder for the long input name: " + Reason();
        return std::nullopt;
    }
    prepared.folder_ = Temporary(dir, Temporary::Kind::Folder);
    const std::string link = dir + "/input.gdf";
    if (link.size() > kFilterNameLimit || ::symlink(Absolute(prepared.filterName_).c_str(), link.c_str()) != 0) {
        error = "the input's name is too long for the filter, and so is the temporary folder's";
        return std::nullopt;
    }
    prepared.link_ = Temporary(link, Temporary::Kind::File);
    prepared.filterName_ = link;
    return prepared;
}

std::string WriteOutput(const std::string &path, const std::vector<uint8_t> &bytes, const OutputLimits &limits) {
    return WriteOutput(
        path,
        [&bytes](std::ostream &out) {
            out.write(reinterpret_cast<const char *>(bytes.data()), std::streamsize(bytes.size()));
            return std::string();
        },
        limits);
}

std::string WriteOutput(const std::string &path, const OutputProducer &produce, const OutputLimits &limits) {
    int stream = path == "-" ? STDOUT_FILENO : StandardStreamNamed(path);
    if (stream >= 0) return ProduceInto(stream, stream == 1 ? "standard output" : "standard error", produce, limits);
    const FollowedLinks followed = FollowLinks(path);
    if (followed.target.empty()) return followed.refusal;
    const std::string &target = followed.target;
    struct stat existing {};
    if (::stat(target.c_str(), &existing) != 0) {
        if (errno != ENOENT) return "cannot write " + path + ": " + Reason();
        // Where a link of someone else leads is theirs to choose, not a place for a new file of ours.
        if (!followed.allOfTheUser)
            return "will not make " + target + " through the link " + path + ": the link belongs to another user";
        return ReplaceAtomically(target, nullptr, produce, limits);
    }
    if (S_ISDIR(existing.st_mode)) return path + " is a folder";
    if (S_ISREG(existing.st_mode)) return ReplaceAtomically(target, &existing, produce, limits);
    return WriteInPlace(target, produce, limits); // a device, FIFO or socket
}

bool SameFile(const std::string &a, const std::string &b) {
    struct stat first {}, second {};
    if (::stat(a.c_str(), &first) != 0 || ::stat(b.c_str(), &second) != 0) return false;
    return first.st_dev == second.st_dev && first.st_ino == second.st_ino;
}

std::vector<char> MissingOutputs(const std::string &folder, const std::vector<std::string> &paths) {
    std::vector<char> missing(paths.size(), 0);
    DIR *listing = ::opendir(folder.c_str());
    if (listing == nullptr) return missing;
    std::unordered_set<std::string> there;
    errno = 0;
    while (const dirent *entry = ::readdir(listing)) there.insert(zcommon::AsciiLowered(entry->d_name));
    const bool whole = errno == 0;  // else some names may be missing from the listing
    ::closedir(listing);
    for (size_t i = 0; i < paths.size() && whole; ++i) {
        const size_t slash = paths[i].find_last_of('/');
        const std::string name = slash == std::string::npos ? paths[i] : paths[i].substr(slash + 1);
        missing[i] = there.count(zcommon::AsciiLowered(name)) == 0 ? 1 : 0;
    }
    return missing;
}

std::string WriteNewOutput(const std::string &path, const OutputProducer &produce, const OutputLimits &limits) {
    return ReplaceAtomically(path, nullptr, produce, limits);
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
