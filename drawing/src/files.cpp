// Files: plain files on disk (read through buffers of their own, created
// ones through a block of their own) and read-only views of a host's memory block
// or host data. Shorts, doubles and records travel in the
// machine's own byte order; a record's layout letters are packed fields
// ("C" one byte, "S" two, "D" eight), so a record is its bytes.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#if defined(_WIN32)
#include <io.h>

#include "zplatform/win32.h"
#else
#include "zplatform/temp_files.h"
#endif

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <limits>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "boundary.h"
#include "hooks.h"
#include "qzgdi/dl.h"
#include "registry.h"

#if defined(_WIN32)
// The POSIX calls this file reads with, from Windows' C runtime. A file is
// read by one conversion at a time, so a seek and a read stand for pread.
#define O_CLOEXEC (_O_BINARY | _O_NOINHERIT)
namespace {
ssize_t pread(int fd, void *buffer, size_t count, off_t offset) {
    if (_lseeki64(fd, offset, SEEK_SET) < 0) return -1;
    return _read(fd, buffer, unsigned(count > 0x7FFFFFFF ? 0x7FFFFFFF : count));
}
}  // namespace
#endif

struct DlFileRecord {
    virtual ~DlFileRecord() = default;
    // Each returns the bytes transferred, or -1.
    virtual int64_t Read(void *buffer, int64_t bytes) = 0;
    virtual int64_t Write(const void *buffer, int64_t bytes) = 0;
    virtual int64_t Position() = 0;
    virtual int64_t Size() = 0;
    virtual bool SeekTo(int64_t position) = 0;
    // Whether a position past the end may be set (and written there).
    virtual bool Extensible() const = 0;

    // Files read through memory of their own keep their position and size
    // here, with the bytes at hand: the file's bytes from windowStart to
    // windowEnd lie at `window`. The filter reads a few bytes at a time and
    // asks for the position after every order; those calls are served from
    // here without a virtual call.
    bool windowed = false;
    int64_t position = 0;
    int64_t size = 0;
    const uint8_t *window = nullptr;
    int64_t windowStart = 0;
    int64_t windowEnd = 0;
};

namespace {

using qzgdi::detail::Guarded;
using qzgdi::detail::Registry;

// At namespace scope rather than in a function, so that the calls that read
// find it without a guard.
Registry<DlFileRecord> gFiles;

Registry<DlFileRecord> &Files() { return gFiles; }

// A host's bytes, read in place: they stay valid until the file is closed.
class MemoryFile final : public DlFileRecord {
public:
    MemoryFile(const uint8_t *data, int64_t bytes) {
        windowed = true;
        size = bytes;
        window = data;
        windowEnd = bytes;
    }

    int64_t Read(void *buffer, int64_t bytes) override {
        const int64_t count = std::min(bytes, size - position);
        if (count > 0) std::memcpy(buffer, window + position, size_t(count));
        position += std::max<int64_t>(count, 0);
        return std::max<int64_t>(count, 0);
    }
    int64_t Write(const void *, int64_t) override { return -1; }
    int64_t Position() override { return position; }
    int64_t Size() override { return size; }
    bool SeekTo(int64_t to) override {
        position = to;
        return true;
    }
    bool Extensible() const override { return false; }
};

#if defined(_WIN32)
ssize_t pwrite(int fd, const void *buffer, size_t count, off_t offset) {
    if (_lseeki64(fd, offset, SEEK_SET) < 0) return -1;
    return _write(fd, buffer, unsigned(count > 0x7FFFFFFF ? 0x7FFFFFFF : count));
}
#endif

ssize_t ReadAt(int fd, void *buffer, size_t count, int64_t offset) {
    ssize_t got = 0;
    do {
        got = ::pread(fd, buffer, count, off_t(offset));
    } while (got < 0 && errno == EINTR);
    return got;
}

bool WriteAllAt(int fd, const uint8_t *bytes, size_t count, int64_t offset) {
    while (count > 0) {
        const ssize_t put = ::pwrite(fd, bytes, count, off_t(offset));
        if (put < 0 && errno == EINTR) continue;
        if (put <= 0) return false;
        bytes += put, count -= size_t(put), offset += put;
    }
    return true;
}

// A file created for reading and writing (the attribute stack): one block
// of it is kept here and written back when another block is needed and when
// the file closes, so that the small writes, reads and moves of a save and a
// pop cost no system call. Bytes never written read as zeros.
class DiskFile final : public DlFileRecord {
public:
    explicit DiskFile(int fd) : fd_(fd) {}
    ~DiskFile() override {
        WriteBack();
        ::close(fd_);
    }
    DiskFile(const DiskFile &) = delete;
    DiskFile &operator=(const DiskFile &) = delete;

    int64_t Read(void *buffer, int64_t bytes) override {
        auto *out = static_cast<uint8_t *>(buffer);
        int64_t done = 0;
        while (done < bytes && position < size) {
            if (!Hold(position)) return done > 0 ? done : -1;
            const int64_t offset = position - blockStart_;
            const int64_t count = std::min({bytes - done, kBlockSize - offset, size - position});
            std::memcpy(out + done, block_.get() + offset, size_t(count));
            done += count;
            position += count;
        }
        return done;
    }
    int64_t Write(const void *buffer, int64_t bytes) override {
        if (failed_) return -1;
        const auto *in = static_cast<const uint8_t *>(buffer);
        int64_t done = 0;
        while (done < bytes) {
            if (!Hold(position)) return done > 0 ? done : -1;
            const int64_t offset = position - blockStart_;
            const int64_t count = std::min(bytes - done, kBlockSize - offset);
            std::memcpy(block_.get() + offset, in + done, size_t(count));
            dirtyFrom_ = std::min(dirtyFrom_, offset);
            dirtyTo_ = std::max(dirtyTo_, offset + count);
            done += count;
            position += count;
            size = std::max(size, position);
        }
        return done;
    }
    int64_t Position() override { return position; }
    int64_t Size() override { return size; }
    bool SeekTo(int64_t to) override {
        position = to;
        return true;
    }
    bool Extensible() const override { return true; }

private:
    static constexpr int64_t kBlockSize = 16 * 1024;

    // Makes the block holding `at` the one kept; false when it cannot be read
    // or the block it replaces cannot be written back.
    bool Hold(int64_t at) {
        const int64_t start = at / kBlockSize * kBlockSize;
        if (block_ && start == blockStart_) return true;
        if (!WriteBack()) return false;
        if (!block_) block_ = std::make_unique<uint8_t[]>(size_t(kBlockSize));
        std::memset(block_.get(), 0, size_t(kBlockSize));
        blockStart_ = -1;
        if (start < onDisk_) {
            const ssize_t got = ReadAt(fd_, block_.get(), size_t(std::min(kBlockSize, onDisk_ - start)), start);
            if (got < 0) return false;
        }
        blockStart_ = start;
        return true;
    }

    bool WriteBack() {
        if (dirtyTo_ <= dirtyFrom_) return true;
        const bool written =
            WriteAllAt(fd_, block_.get() + dirtyFrom_, size_t(dirtyTo_ - dirtyFrom_), blockStart_ + dirtyFrom_);
        if (written) onDisk_ = std::max(onDisk_, blockStart_ + dirtyTo_);
        else failed_ = true;  // what was saved is lost; later writes fail
        dirtyFrom_ = kBlockSize;
        dirtyTo_ = 0;
        return written;
    }

    int fd_;
    std::unique_ptr<uint8_t[]> block_;
    int64_t blockStart_ = -1;
    int64_t dirtyFrom_ = kBlockSize;  // the part of the block not yet written back
    int64_t dirtyTo_ = 0;
    int64_t onDisk_ = 0;  // bytes the file holds on disk
    bool failed_ = false;
};

#if !defined(_WIN32)
// A temporary file whose name the platform layer gave out and holds (no file
// on disk): its bytes are kept here until they pass kHeldBytes, and only
// then is the file made, as CreatePlain makes one (its owner's only, no link
// followed) and never over a name that is there. A conversion's attribute
// stack rarely grows that far, so its file costs no system call at all.
// Deleted while open, it stays in memory: it no longer has a name.
class HeldFile final : public DlFileRecord {
public:
    explicit HeldFile(std::string name) : name_(std::move(name)) {}
    HeldFile(const HeldFile &) = delete;
    HeldFile &operator=(const HeldFile &) = delete;

    int64_t Read(void *buffer, int64_t bytes) override {
        if (disk_) return disk_->Read(buffer, bytes);
        const int64_t count = std::max<int64_t>(0, std::min(bytes, Size() - position));
        if (count > 0) std::memcpy(buffer, bytes_.data() + position, size_t(count));
        position += count;
        return count;
    }
    int64_t Write(const void *buffer, int64_t bytes) override {
        if (disk_) return disk_->Write(buffer, bytes);
        if (failed_) return -1;
        const int64_t end = position + bytes;
        if (end > kHeldBytes && ZpTempFileHeld(name_.c_str()) && !MadeOnDisk()) return -1;
        if (disk_) return disk_->Write(buffer, bytes);
        try {
            if (end > Size()) bytes_.resize(size_t(end));  // bytes never written read as zeros
        } catch (const std::bad_alloc &) {
            return -1;
        }
        if (bytes > 0) std::memcpy(bytes_.data() + position, buffer, size_t(bytes));
        position = end;
        return bytes;
    }
    int64_t Position() override { return disk_ ? disk_->Position() : position; }
    int64_t Size() override { return disk_ ? disk_->Size() : int64_t(bytes_.size()); }
    bool SeekTo(int64_t to) override {
        if (disk_) return disk_->SeekTo(to);
        position = to;
        return true;
    }
    bool Extensible() const override { return true; }

    // Past this the file is made on disk.
    static constexpr int64_t kHeldBytes = 64 * 1024;

private:
    // Makes the file and moves the bytes into it; false (and every later
    // write fails) when it cannot be made.
    bool MadeOnDisk() {
        failed_ = true;
        const int fd = ::open(name_.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, S_IRUSR | S_IWUSR);
        if (fd < 0) return false;
        std::unique_ptr<DiskFile> disk;
        try {
            if (fchmod(fd, S_IRUSR | S_IWUSR) == 0) disk = std::make_unique<DiskFile>(fd);
        } catch (const std::bad_alloc &) {
        }
        if (!disk) {
            ::close(fd);
            ::unlink(name_.c_str());  // made just now, by us
            return false;
        }
        ZpForgetTempFile(name_.c_str());  // on disk now: deleting it removes the file
        try {
            if (disk->Write(bytes_.data(), int64_t(bytes_.size())) != int64_t(bytes_.size()) || !disk->SeekTo(position))
                return false;
        } catch (const std::bad_alloc &) {
            return false;
        }
        disk_ = std::move(disk);
        bytes_ = {};
        failed_ = false;
        return true;
    }

    std::string name_;
    std::vector<uint8_t> bytes_;
    std::unique_ptr<DiskFile> disk_;
    bool failed_ = false;
};
#endif

// A file opened for reading, through buffers of its own: the position and
// the size are known here, so asking for them (the filter does after every
// order, for the progress) costs no system call. A few aligned blocks are
// kept, so that a segment called again and again and the place it returns
// to are both at hand; the last block used is the window. The size is the
// file's at opening, and grows when reads find the file grown.
class ReadFile final : public DlFileRecord {
public:
    ReadFile(int fd, int64_t bytes) : fd_(fd) {
        windowed = true;
        size = bytes;
    }
    ~ReadFile() override { ::close(fd_); }
    ReadFile(const ReadFile &) = delete;
    ReadFile &operator=(const ReadFile &) = delete;

    int64_t Read(void *buffer, int64_t bytes) override {
        auto *out = static_cast<uint8_t *>(buffer);
        int64_t done = 0;
        while (done < bytes) {
            const Block *block = BlockAt(position);
            if (block == nullptr) return done > 0 ? done : (failed_ ? -1 : 0);
            const int64_t offset = position - block->start;
            if (offset >= block->fill) break;  // the end of the file
            const int64_t count = std::min(bytes - done, block->fill - offset);
            std::memcpy(out + done, block->bytes.get() + offset, size_t(count));
            done += count;
            position += count;
        }
        return done;
    }
    int64_t Write(const void *, int64_t) override { return -1; }
    int64_t Position() override { return position; }
    int64_t Size() override { return size; }
    bool SeekTo(int64_t to) override {
        position = to;
        return true;
    }
    bool Extensible() const override { return false; }

private:
    static constexpr int64_t kBlockSize = 16 * 1024;
    static constexpr int kBlocks = 4;

    struct Block {
        std::unique_ptr<uint8_t[]> bytes;
        int64_t start = -1;
        int64_t fill = 0;
        uint64_t lastUse = 0;
    };

    // The block holding `at`, read when no block holds it; null on an error.
    const Block *BlockAt(int64_t at) {
        const int64_t start = at / kBlockSize * kBlockSize;
        Block *oldest = &blocks_[0];
        for (Block &block : blocks_) {
            if (block.start == start && (at - start < block.fill || block.fill == kBlockSize)) {
                block.lastUse = ++uses_;
                return Use(block);
            }
            if (block.lastUse < oldest->lastUse) oldest = &block;
        }
        if (!oldest->bytes) oldest->bytes = std::make_unique<uint8_t[]>(size_t(kBlockSize));
        if (window == oldest->bytes.get()) window = nullptr, windowStart = windowEnd = 0;
        const ssize_t got = ReadAt(fd_, oldest->bytes.get(), size_t(kBlockSize), start);
        failed_ = got < 0;
        if (failed_) {
            oldest->start = -1;
            return nullptr;
        }
        oldest->start = start;
        oldest->fill = got;
        oldest->lastUse = ++uses_;
        size = std::max(size, start + got);
        return Use(*oldest);
    }

    const Block *Use(const Block &block) {
        window = block.bytes.get();
        windowStart = block.start;
        windowEnd = block.start + block.fill;
        return &block;
    }

    int fd_;
    Block blocks_[kBlocks];
    uint64_t uses_ = 0;
    bool failed_ = false;
};

// The record of an open descriptor; without memory for one, none is made and
// the descriptor is closed.
template <class File, class... Extra>
std::unique_ptr<DlFileRecord> RecordFor(int fd, Extra... extra) {
    std::unique_ptr<DlFileRecord> file = Guarded(std::unique_ptr<DlFileRecord>(), [&]() -> std::unique_ptr<DlFileRecord> {
        return std::make_unique<File>(fd, extra...);
    });
    if (!file) ::close(fd);
    return file;
}

std::unique_ptr<DlFileRecord> OpenPlainForReading(const char *name) {
    const int fd = ::open(name, O_RDONLY | O_CLOEXEC);
    if (fd < 0) return nullptr;
    struct stat info {};
    if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        return nullptr;
    }
    return RecordFor<ReadFile>(fd, int64_t(info.st_size));
}

#if defined(_WIN32)
// Created (or emptied) for reading and writing, not inherited by child
// processes; a link or a directory in its place is refused rather than followed.
std::unique_ptr<DlFileRecord> CreatePlain(const char *name) {
    const DWORD attributes = GetFileAttributesA(name);
    if (attributes != INVALID_FILE_ATTRIBUTES &&
        (attributes & (FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DIRECTORY)) != 0) {
        return nullptr;
    }
    const int fd = ::_open(name, _O_RDWR | _O_CREAT | _O_TRUNC | _O_BINARY | _O_NOINHERIT, _S_IREAD | _S_IWRITE);
    if (fd < 0) return nullptr;
#else
// Created (or emptied) for reading and writing, readable by its owner only;
// a symbolic link in its place is refused rather than followed. A file that
// is already empty (the usual case: a temporary name just taken) is not
// truncated: on some file systems emptying a file makes its close write it
// out, and removing it then waits for that write.
std::unique_ptr<DlFileRecord> CreatePlain(const char *name) {
    const int fd = ::open(name, O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, S_IRUSR | S_IWUSR);
    if (fd < 0) return nullptr;
    struct stat info {};
    if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || (info.st_size != 0 && ftruncate(fd, 0) != 0) ||
        fchmod(fd, S_IRUSR | S_IWUSR) != 0) {
        ::close(fd);
        return nullptr;
    }
#endif
    return RecordFor<DiskFile>(fd);
}

std::unique_ptr<DlFileRecord> OpenInput(const InputDescriptor &input) {
    if (input.hostData != 0) {
        const auto *host = reinterpret_cast<const DlHostData *>(input.hostData);
        if (host->size < 0 || (host->bytes == nullptr && host->size > 0)) return nullptr;
        return std::make_unique<MemoryFile>(static_cast<const uint8_t *>(host->bytes), host->size);
    }
    if (input.dataRef == 0 || input.dataSize < 0) return nullptr;
    const void *data = *reinterpret_cast<const void *const *>(input.dataRef);
    if (data == nullptr) return nullptr;
    return std::make_unique<MemoryFile>(static_cast<const uint8_t *>(data), input.dataSize);
}

std::unique_ptr<DlFileRecord> Open(const char *name, const InputDescriptor *input, uint16_t mode) {
    if (input != nullptr) return mode == DL_OPEN_READ ? OpenInput(*input) : nullptr;
    if (name == nullptr || *name == '\0') return nullptr;
#if !defined(_WIN32)
    // A temporary file held in memory is no file on disk yet.
    if (mode == DL_OPEN_CREATE_READWRITE && ZpTempFileHeld(name)) return std::make_unique<HeldFile>(name);
    if (mode == DL_OPEN_DELETE && ZpForgetTempFile(name)) return nullptr;
#endif
    switch (mode) {
    case DL_OPEN_READ: return OpenPlainForReading(name);
    case DL_OPEN_CREATE_READWRITE: return CreatePlain(name);
    case DL_OPEN_DELETE: ::unlink(name); return nullptr;
    default: return nullptr;
    }
}

DlFileRecord *Find(DlFile file) { return Files().Find(file); }

// Moves to `position` when the file allows it; false (and the position kept) otherwise.
bool MoveTo(DlFileRecord &file, int64_t position) {
    if (position < 0 || position > std::numeric_limits<int32_t>::max()) return false;
    if (file.windowed) {
        if (position > file.size) return false;
        file.position = position;
        return true;
    }
    if (!file.Extensible()) {
        const int64_t size = file.Size();
        if (size < 0 || position > size) return false;
    }
    return file.SeekTo(position);
}

// The bytes asked for when they are all at hand; false otherwise.
inline bool ReadAtHand(DlFileRecord &file, void *buffer, int64_t bytes) {
    if (!file.windowed || file.position < file.windowStart || bytes > file.windowEnd - file.position) return false;
    std::memcpy(buffer, file.window + (file.position - file.windowStart), size_t(bytes));
    file.position += bytes;
    return true;
}

// Reads whole items only: a part item at the end of the data is left unread.
// Out of line, so that the calls it serves keep their fast path short.
#if defined(__GNUC__)
__attribute__((noinline))
#endif
int32_t ReadItems(DlFileRecord *file, void *buffer, int32_t count, int64_t itemSize) {
    if (file == nullptr || count < 0 || itemSize <= 0 || (buffer == nullptr && count > 0)) return -1;
    if (count == 0) return 0;
    if (ReadAtHand(*file, buffer, int64_t(count) * itemSize)) return count;
    const int64_t start = file->Position();
    const int64_t got = file->Read(buffer, int64_t(count) * itemSize);
    if (got < 0) return -1;
    const int64_t items = got / itemSize;
    if (got % itemSize != 0 && start >= 0) file->SeekTo(start + items * itemSize);
    return int32_t(items);
}

int32_t WriteItems(DlFile handle, const void *buffer, int32_t count, int64_t itemSize) {
    DlFileRecord *file = Find(handle);
    if (file == nullptr || count < 0 || itemSize <= 0 || (buffer == nullptr && count > 0)) return -1;
    if (count == 0) return 0;
    const int64_t put = file->Write(buffer, int64_t(count) * itemSize);
    return put < 0 ? -1 : int32_t(put / itemSize);
}

// Bytes of one record of `layout`; 0 for a missing, empty or unknown layout.
int64_t RecordSize(const char *layout) {
    if (layout == nullptr) return 0;
    int64_t size = 0;
    for (char field : std::string_view(layout)) {
        switch (field) {
        case 'C': size += 1; break;
        case 'S': size += 2; break;
        case 'D': size += 8; break;
        default: return 0;
        }
    }
    return size;
}

// The whole way of a seek and of a read of bytes, for what the fast paths
// of DlSeekFile and DlReadBytes do not serve.
#if defined(__GNUC__)
__attribute__((noinline))
#endif
int32_t SeekAnyWay(DlFile handle, int32_t offset, uint16_t origin) {
    DlFileRecord *file = Find(handle);
    if (file == nullptr) return -1;
    int64_t base = 0;
    switch (origin) {
    case 0: base = 0; break;
    case 1: base = file->windowed ? file->position : file->Position(); break;
    case 2: base = file->windowed ? file->size : file->Size(); break;
    default: return -1;
    }
    if (base < 0) return -1;
    const int64_t position = base + offset;
    return MoveTo(*file, position) ? int32_t(position) : -1;
}

// A read of several bytes, all at hand (as ReadItems makes it): out of line,
// so that DlReadBytes, which makes it, keeps a fast path without a frame.
#if defined(__GNUC__)
__attribute__((noinline))
#endif
int32_t CopyAtHand(DlFileRecord &file, void *buffer, int32_t count) {
    std::memcpy(buffer, file.window + (file.position - file.windowStart), size_t(count));
    file.position += count;
    return count;
}

#if defined(__GNUC__)
__attribute__((noinline))
#endif
int32_t ReadBytesAnyWay(DlFile handle, void *buffer, int32_t count) { return ReadItems(Find(handle), buffer, count, 1); }

}  // namespace

extern "C" {

DlFile DlOpenFile(const char *name, const InputDescriptor *input, uint16_t mode) {
    if (qzgdi::detail::FileOpenModeFails(mode)) return nullptr;
    return Guarded(DlFile(nullptr), [&]() -> DlFile {
        std::unique_ptr<DlFileRecord> file = Open(name, input, mode);
        return file ? Files().Add(std::move(file)) : nullptr;
    });
}

void DlCloseFile(DlFile file) {
    Guarded([&] { Files().Remove(file); });
}

// The position (origin 1, offset 0) and a move back by one after the filler
// test come after every order: for a file read through memory of its own
// they make no call.
int32_t DlSeekFile(DlFile handle, int32_t offset, uint16_t origin) {
    DlFileRecord *file = gFiles.FindListed(handle);
    if (file != nullptr && file->windowed && origin == 1) {
        const int64_t position = file->position + offset;
        if (position >= 0 && position <= file->size && position <= std::numeric_limits<int32_t>::max()) {
            file->position = position;
            return int32_t(position);
        }
    }
    return Guarded(-1, [&] { return SeekAnyWay(handle, offset, origin); });
}


// The filter reads one byte at a time more often than not: that read, of a
// byte at hand, makes no call; anything else goes the whole way.

int32_t DlReadBytes(DlFile handle, void *buffer, int32_t count) {
    DlFileRecord *file = gFiles.FindListed(handle);
    if (file != nullptr && buffer != nullptr && file->windowed && file->position >= file->windowStart) {
        if (count == 1 && file->position < file->windowEnd) {
            *static_cast<uint8_t *>(buffer) = file->window[file->position - file->windowStart];
            ++file->position;
            return 1;
        }
        if (count > 1 && count <= file->windowEnd - file->position) return CopyAtHand(*file, buffer, count);
    }
    return Guarded(-1, [&] { return ReadBytesAnyWay(handle, buffer, count); });
}
int32_t DlReadShorts(DlFile file, int16_t *buffer, int32_t count) {
    return Guarded(-1, [&] { return ReadItems(Find(file), buffer, count, sizeof(int16_t)); });
}
int32_t DlReadDoubles(DlFile file, double *buffer, int32_t count) {
    return Guarded(-1, [&] { return ReadItems(Find(file), buffer, count, sizeof(double)); });
}
int32_t DlReadRecord(DlFile file, const char *layout, void *record, int32_t count) {
    return Guarded(-1, [&] {
        const int64_t size = RecordSize(layout);
        return size == 0 ? -1 : ReadItems(Find(file), record, count, size);
    });
}

int32_t DlWriteBytes(DlFile file, const void *buffer, int32_t count) {
    return Guarded(-1, [&] { return WriteItems(file, buffer, count, 1); });
}
int32_t DlWriteShorts(DlFile file, const int16_t *buffer, int32_t count) {
    return Guarded(-1, [&] { return WriteItems(file, buffer, count, sizeof(int16_t)); });
}
int32_t DlWriteDoubles(DlFile file, const double *buffer, int32_t count) {
    return Guarded(-1, [&] { return WriteItems(file, buffer, count, sizeof(double)); });
}
int32_t DlWriteRecord(DlFile file, const char *layout, const void *record, int32_t count) {
    return Guarded(-1, [&] {
        const int64_t size = RecordSize(layout);
        return size == 0 ? -1 : WriteItems(file, record, count, size);
    });
}

// No file option changes anything here: the values are accepted and ignored.
int32_t DlSetFileOptions(DlFile file, int32_t, int32_t) {
    return Guarded(-1, [&] { return Find(file) == nullptr ? -1 : 0; });
}

}  // extern "C"
