// The files of one conversion on Windows (files.cpp is the POSIX form):
// standard input, pipes and devices spooled to a temporary file of ours, a
// long input name reached through a short copy, and outputs written beside
// their final name and moved into place when complete. Only a regular file
// is ever replaced; a device or pipe is written in place.
#include "files.h"

#include "zared/zared_records.h"

#if defined(_WIN32)

#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <ostream>
#include <streambuf>

#include "temporaries_registry.h"

namespace gdfconv {
namespace {

constexpr size_t kFilterNameLimit = ZARED_FILE_NAME_FIELD - 1;  // the filter's field, its end included
constexpr size_t kHeadSize = 64 * 1024;
constexpr DWORD kDeviceSpace = 0x10000; // no GetFileType value
constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

std::string Reason() { return registry::WindowsReason(GetLastError()); }

class Handle {
public:
    explicit Handle(HANDLE handle = INVALID_HANDLE_VALUE) : handle_(handle) {}
    ~Handle() { Close(); }
    Handle(Handle &&other) noexcept : handle_(other.handle_) { other.handle_ = INVALID_HANDLE_VALUE; }
    Handle &operator=(Handle &&other) noexcept {
        if (this != &other) {
            Close();
            handle_ = other.handle_;
            other.handle_ = INVALID_HANDLE_VALUE;
        }
        return *this;
    }
    HANDLE get() const { return handle_; }
    bool valid() const { return handle_ != INVALID_HANDLE_VALUE && handle_ != nullptr; }
    // False when closing failed (GetLastError says why).
    bool Close() {
        if (!valid()) return true;
        const bool closed = CloseHandle(handle_) != 0;
        handle_ = INVALID_HANDLE_VALUE;
        return closed;
    }

private:
    HANDLE handle_;
};

bool WriteAll(HANDLE file, const uint8_t *data, size_t size) {
    while (size > 0) {
        const DWORD chunk = DWORD(std::min<size_t>(size, 1u << 24));
        DWORD written = 0;
        if (!WriteFile(file, data, chunk, &written, nullptr)) return false;
        if (written == 0) {
            SetLastError(ERROR_WRITE_FAULT); // a write that takes nothing would never end
            return false;
        }
        data += written;
        size -= written;
    }
    return true;
}

// Why an output stopped being written, other than an error of the system.
enum class Refusal { None, TooLarge, TimedOut, Stopped };

// A stream onto a file handle, written 64 KiB at a time within the
// output's limits; the first failure stops it and is kept, so that an output
// is never taken for whole when any part of it did not reach the file.
class HandleBuffer : public std::streambuf {
public:
    HandleBuffer(HANDLE file, const OutputLimits &limits) : file_(file), limits_(limits) {
        setp(buffer_, buffer_ + sizeof buffer_);
    }
    DWORD Failure() const { return failure_; }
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
    // A disk file can be sought, to write a header last.
    pos_type seekoff(off_type offset, std::ios_base::seekdir dir, std::ios_base::openmode which) override {
        if (!(which & std::ios_base::out) || GetFileType(file_) != FILE_TYPE_DISK || !Drain()) return pos_type(-1);
        const DWORD method = dir == std::ios_base::beg ? FILE_BEGIN : dir == std::ios_base::cur ? FILE_CURRENT : FILE_END;
        LARGE_INTEGER distance{}, at{};
        distance.QuadPart = offset;
        if (!SetFilePointerEx(file_, distance, &at, method)) return pos_type(-1);
        return pos_type(off_type(at.QuadPart));
    }
    pos_type seekpos(pos_type position, std::ios_base::openmode which) override {
        return seekoff(off_type(position), std::ios_base::beg, which);
    }

private:
    bool Refuse(Refusal why) {
        refused_ = why;
        failure_ = ERROR_CANCELLED;
        return false;
    }
    bool Send(const char *data, size_t size) {
        if (failure_ != 0) return false;
        if (size > limits_.maxBytes - std::min(written_, limits_.maxBytes)) return Refuse(Refusal::TooLarge);
        if (StopRequested()) return Refuse(Refusal::Stopped);
        if (limits_.deadline.Passed()) return Refuse(Refusal::TimedOut);
        written_ += size;
        if (WriteAll(file_, reinterpret_cast<const uint8_t *>(data), size)) return true;
        failure_ = GetLastError() != 0 ? GetLastError() : ERROR_WRITE_FAULT;
        return false;
    }
    bool Drain() {
        const bool sent = Send(pbase(), size_t(pptr() - pbase()));
        setp(buffer_, buffer_ + sizeof buffer_);
        return sent;
    }
    HANDLE file_;
    const OutputLimits &limits_;
    uint64_t written_ = 0;
    DWORD failure_ = 0;
    Refusal refused_ = Refusal::None;
    char buffer_[64 * 1024];
};

// Runs `produce` onto `file`; empty when all of it was written, else why not.
std::string ProduceInto(HANDLE file, const std::string &name, const OutputProducer &produce,
                        const OutputLimits &limits) {
    HandleBuffer buffer(file, limits);
    std::ostream out(&buffer);
    std::string produced = produce(out);
    out.flush();
    switch (buffer.Refused()) {
    case Refusal::TooLarge:
        return zhost::OutputTooLarge(limits.maxBytes);
    case Refusal::TimedOut: return "not finished within " + SecondsInWords(limits.deadline.Seconds()) + " (--timeout)";
    case Refusal::Stopped: return "stopped";
    case Refusal::None: break;
    }
    if (buffer.Failure() != 0) return "cannot write " + name + ": " + registry::WindowsReason(buffer.Failure());
    if (!produced.empty()) return produced;
    if (!out) return "cannot write " + name;
    return {};
}

// Waits until `from` has bytes or ends; false on the deadline, a stop or an
// error (with `error` set). Only a pipe can be waited on; anything else is read.
bool WaitForBytes(HANDLE from, bool pipe, const std::string &what, const InputLimits &limits,
                  std::chrono::steady_clock::time_point deadline, std::string &error) {
    for (;;) {
        if (StopRequested()) {
            error = "stopped";
            return false;
        }
        if (limits.timeoutSeconds > 0 && std::chrono::steady_clock::now() >= deadline) {
            error = "no end of " + what + " within " + SecondsInWords(limits.timeoutSeconds) +
                    " (--timeout); is anything writing to it?";
            return false;
        }
        if (!pipe) return true;
        DWORD available = 0;
        if (!PeekNamedPipe(from, nullptr, 0, nullptr, &available, nullptr)) return true; // ended: ReadFile says so
        if (available > 0) return true;
        Sleep(20);
    }
}

// Copies what `from` gives into the temporary file `out`, within the limits.
bool Spool(HANDLE from, HANDLE out, const std::string &what, const InputLimits &limits, std::vector<uint8_t> &head,
           std::string &error) {
    using Clock = std::chrono::steady_clock;
    const auto deadline = Clock::now() + std::chrono::duration_cast<Clock::duration>(
                                             std::chrono::duration<double>(std::max(limits.timeoutSeconds, 0.0)));
    const bool pipe = GetFileType(from) == FILE_TYPE_PIPE;
    uint8_t buffer[65536];
    uint64_t total = 0;
    for (;;) {
        if (!WaitForBytes(from, pipe, what, limits, deadline, error)) return false;
        DWORD got = 0;
        if (!ReadFile(from, buffer, sizeof buffer, &got, nullptr)) {
            if (GetLastError() == ERROR_BROKEN_PIPE || GetLastError() == ERROR_HANDLE_EOF) return true;
            error = "cannot read " + what + ": " + Reason();
            return false;
        }
        if (got == 0) return true;
        total += got;
        if (total > limits.maxSpooled) {
            error = what + " is larger than " + SizeInWords(limits.maxSpooled) + " (--max-input)";
            return false;
        }
        if (head.size() < kHeadSize)
            head.insert(head.end(), buffer, buffer + std::min<size_t>(got, kHeadSize - head.size()));
        if (!WriteAll(out, buffer, got)) {
            error = "cannot keep a copy of " + what + ": " + Reason();
            return false;
        }
    }
}

// A new file of ours in the temporary folder, registered as a temporary.
Handle NewTemporaryFile(const std::string &stem, Temporary &temporary, std::string &name, std::string &error) {
    const std::string folder = TemporaryFolder(error);
    if (folder.empty()) return Handle();
    for (int attempt = 0; attempt < 100; ++attempt) {
        name = folder + "\\" + stem + registry::UnpredictableSuffix();
        Handle file(CreateFileA(name.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr, CREATE_NEW,
                                FILE_ATTRIBUTE_TEMPORARY, nullptr));
        if (file.valid()) {
            temporary = Temporary(name, Temporary::Kind::File);
            return file;
        }
        if (GetLastError() != ERROR_FILE_EXISTS) break;
    }
    error = "cannot make a temporary file in " + folder + ": " + Reason();
    return Handle();
}

std::string FolderOf(const std::string &path) {
    const size_t slash = path.find_last_of("/\\");
    if (slash == std::string::npos) return path.size() >= 2 && path[1] == ':' ? path.substr(0, 2) : ".";
    if (slash == 0 || (slash == 2 && path[1] == ':')) return path.substr(0, slash + 1);
    return path.substr(0, slash);
}

// Which file a name leads to: its volume and index.
struct FileIdentity {
    DWORD volume = 0, high = 0, low = 0;
    bool operator==(const FileIdentity &) const = default;
};

// The disk file `path` names (links followed); nullopt for anything else
// (a device, a pipe, nothing). `type` is its GetFileType, kDeviceSpace for a
// name in \\.\, 0 when it cannot be opened.
std::optional<FileIdentity> DiskFileIdentity(const std::string &path, DWORD &type) {
    type = 0;
    // Opening a name of the device space (a named pipe) would take a
    // connection of its own: such a name is never a disk file.
    if (path.rfind("\\\\.\\", 0) == 0) {
        type = kDeviceSpace;
        return std::nullopt;
    }
    Handle file(CreateFileA(path.c_str(), 0, kShareAll, nullptr, OPEN_EXISTING, 0, nullptr));
    if (!file.valid()) return std::nullopt;
    type = GetFileType(file.get());
    BY_HANDLE_FILE_INFORMATION info{};
    if (type != FILE_TYPE_DISK || !GetFileInformationByHandle(file.get(), &info) ||
        (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0)
        return std::nullopt;
    return FileIdentity{info.dwVolumeSerialNumber, info.nFileIndexHigh, info.nFileIndexLow};
}

// The final name a link leads to (the name itself when it is no link).
std::string FollowLinks(const std::string &path) {
    const DWORD attributes = GetFileAttributesA(path.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0) return path;
    Handle file(CreateFileA(path.c_str(), 0, kShareAll, nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    if (!file.valid()) return {};
    char target[32768];
    const DWORD length = GetFinalPathNameByHandleA(file.get(), target, sizeof target, FILE_NAME_NORMALIZED);
    if (length == 0 || length >= sizeof target) return {};
    return target;
}

std::string WriteInPlace(const std::string &path, const OutputProducer &produce, const OutputLimits &limits) {
    Handle file(CreateFileA(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                            0, nullptr));
    if (!file.valid()) return "cannot open " + path + " for writing: " + Reason();
    if (std::string failed = ProduceInto(file.get(), path, produce, limits); !failed.empty()) return failed;
    if (!file.Close()) return "cannot write " + path + ": " + Reason();
    return {};
}

// Writes a new file beside `target` and moves it over `target`: the regular
// file `existing`, or nothing at all.
std::string ReplaceAtomically(const std::string &target, const std::optional<FileIdentity> &existing,
                              const OutputProducer &produce, const OutputLimits &limits) {
    const std::string folder = FolderOf(target);
    std::string name;
    Handle file;
    for (int attempt = 0; attempt < 100 && !file.valid(); ++attempt) {
        const bool rooted = !folder.empty() && (folder.back() == '\\' || folder.back() == '/' || folder.back() == ':');
        name = folder + (rooted ? "" : "\\") + ".gdfconv-" + registry::UnpredictableSuffix();
        file = Handle(CreateFileA(name.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr));
        if (!file.valid() && GetLastError() != ERROR_FILE_EXISTS) break;
    }
    if (!file.valid()) return "cannot create a file in the folder of " + target + ": " + Reason();
    Temporary temporary(name, Temporary::Kind::File);
    if (std::string failed = ProduceInto(file.get(), target, produce, limits); !failed.empty()) {
        file.Close(); // an open file cannot be removed
        return failed;
    }
    if (!file.Close()) return "cannot write " + target + ": " + Reason();
    if (existing) {
        // It must still be the regular file we looked at.
        DWORD type = 0;
        const DWORD attributes = GetFileAttributesA(target.c_str());
        if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0 ||
            DiskFileIdentity(target, type) != existing)
            return target + " changed while it was being written; it is left alone";
        if (!MoveFileExA(name.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING))
            return "cannot replace " + target + ": " + Reason();
    } else if (!MoveFileExA(name.c_str(), target.c_str(), 0)) {
        // Without MOVEFILE_REPLACE_EXISTING a name that appeared meanwhile stays.
        if (GetLastError() == ERROR_ALREADY_EXISTS || GetLastError() == ERROR_FILE_EXISTS)
            return target + " appeared while it was being written; it is left alone";
        return "cannot create " + target + ": " + Reason();
    }
    temporary.Keep();
    return {};
}

}  // namespace

std::optional<PreparedInput> PreparedInput::Prepare(const std::string &input, const InputLimits &limits,
                                                    std::string &error) {
    PreparedInput prepared;
    const std::string what = "the input"; // messages name the file already
    HANDLE spoolFrom = INVALID_HANDLE_VALUE;
    Handle opened;
    if (input == "-") {
        spoolFrom = GetStdHandle(STD_INPUT_HANDLE);
    } else {
        const DWORD attributes = GetFileAttributesA(input.c_str());
        if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
            error = "cannot open the input: it is a folder";
            return std::nullopt;
        }
        opened = Handle(CreateFileA(input.c_str(), GENERIC_READ, kShareAll, nullptr, OPEN_EXISTING, 0, nullptr));
        if (!opened.valid()) {
            error = "cannot open the input: " + Reason();
            return std::nullopt;
        }
        if (GetFileType(opened.get()) == FILE_TYPE_DISK) {
            LARGE_INTEGER size{};
            if (!GetFileSizeEx(opened.get(), &size)) {
                error = "cannot open the input: " + Reason();
                return std::nullopt;
            }
            if (size.QuadPart == 0) {
                error = "the file is empty";
                return std::nullopt;
            }
            prepared.head_.resize(size_t(std::min<LONGLONG>(size.QuadPart, LONGLONG(kHeadSize))));
            DWORD got = 0;
            if (!ReadFile(opened.get(), prepared.head_.data(), DWORD(prepared.head_.size()), &got, nullptr)) got = 0;
            prepared.head_.resize(got);
        } else {
            spoolFrom = opened.get(); // a pipe or a device: the filter seeks
        }
    }

    if (spoolFrom != INVALID_HANDLE_VALUE) {
        std::string name;
        Handle out = NewTemporaryFile("gdfconv-input-", prepared.spooled_, name, error);
        if (!out.valid()) return std::nullopt;
        if (!Spool(spoolFrom, out.get(), what, limits, prepared.head_, error)) return std::nullopt;
        if (!out.Close()) {
            error = "cannot keep a copy of " + what + ": " + Reason();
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
    if (prepared.filterName_.size() <= kFilterNameLimit) return prepared;

    // Links need a privilege on Windows: a short copy stands in.
    std::string copy;
    if (!NewTemporaryFile("gdfconv-input-", prepared.link_, copy, error).valid()) return std::nullopt;
    if (copy.size() > kFilterNameLimit) {
        error = "the input's name is too long for the filter, and so is the temporary folder's";
        return std::nullopt;
    }
    char full[32768];
    const DWORD length = GetFullPathNameA(input.c_str(), sizeof full, full, nullptr);
    const std::string source = length > 0 && length < sizeof full ? "\\\\?\\" + std::string(full) : input;
    if (!CopyFileA(source.c_str(), copy.c_str(), FALSE)) {
        error = "cannot open the input: " + Reason();
        return std::nullopt;
    }
    prepared.filterName_ = copy;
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

// Written as it is produced, checked write by write.
std::string WriteOutput(const std::string &path, const OutputProducer &produce, const OutputLimits &limits) {
    if (path == "-") {
        std::fflush(stdout);
        return ProduceInto(GetStdHandle(STD_OUTPUT_HANDLE), "standard output", produce, limits);
    }
    const std::string target = FollowLinks(path);
    if (target.empty()) return "cannot follow the link " + path + ": " + Reason();
    const DWORD attributes = GetFileAttributesA(target.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0)
        return path + " is a folder";
    DWORD type = 0;
    if (const auto existing = DiskFileIdentity(target, type)) {
        // Windows refuses to move a file over a read-only one; so do we, whatever the file system allows.
        if ((attributes & FILE_ATTRIBUTE_READONLY) != 0) return "cannot replace " + path + ": it is read-only";
        return ReplaceAtomically(target, existing, produce, limits);
    }
    if (type != 0) return WriteInPlace(target, produce, limits); // a device or a pipe
    if (GetLastError() != ERROR_FILE_NOT_FOUND) return "cannot write " + path + ": " + Reason();
    return ReplaceAtomically(target, std::nullopt, produce, limits);
}

// On Windows the names are left to the system to look up when they are used.
std::vector<char> MissingOutputs(const std::string &, const std::vector<std::string> &paths) {
    return std::vector<char>(paths.size(), 0);
}

std::string WriteNewOutput(const std::string &path, const OutputProducer &produce, const OutputLimits &limits) {
    return WriteOutput(path, produce, limits);
}

bool SameFile(const std::string &a, const std::string &b) {
    DWORD type = 0;
    const auto first = DiskFileIdentity(a, type);
    return first && first == DiskFileIdentity(b, type);
}

std::string OutputPathInDir(const std::string &dir, const std::string &input, std::string_view extension) {
    const size_t slash = input.find_last_of("/\\");
    std::string base = slash == std::string::npos ? input : input.substr(slash + 1);
    const size_t dot = base.find_last_of('.');
    if (dot != std::string::npos && dot > 0) base.resize(dot);
    if (base.empty() || base == "." || base == "..") base = "picture";
    std::string path = dir.empty() ? std::string(".") : dir;
    if (path.back() != '/' && path.back() != '\\') path += '\\';
    return path + base + std::string(extension);
}

}  // namespace gdfconv

#endif
