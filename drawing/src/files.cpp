// Files: plain files on disk (read through a buffer of their own, created
// ones buffered through stdio) and read-only views of a host's memory block
// or host data. Shorts, doubles and records travel in the
// machine's own byte order; a record's layout letters are packed fields
// ("C" one byte, "S" two, "D" eight), so a record is its bytes.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#if defined(_WIN32)
#include <io.h>

#include "zplatform/win32.h"
#endif

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <limits>
#include <memory>
#include <string_view>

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
};

namespace {

using qzgdi::detail::Registry;

Registry<DlFileRecord> &Files() {
    static Registry<DlFileRecord> files;
    return files;
}

// A host's bytes, read in place: they stay valid until the file is closed.
class MemoryFile final : public DlFileRecord {
public:
    MemoryFile(const uint8_t *data, int64_t size) : data_(data), size_(size) {}

    int64_t Read(void *buffer, int64_t bytes) override {
        const int64_t count = std::min(bytes, size_ - position_);
        if (count > 0) std::memcpy(buffer, data_ + position_, size_t(count));
        position_ += count;
        return count;
    }
    int64_t Write(const void *, int64_t) override { return -1; }
    int64_t Position() override { return position_; }
    int64_t Size() override { return size_; }
    bool SeekTo(int64_t position) override {
        position_ = position;
        return true;
    }
    bool Extensible() const override { return false; }

private:
    const uint8_t *data_;
    int64_t size_;
    int64_t position_ = 0;
};

struct FileCloser {
    void operator()(std::FILE *file) const { std::fclose(file); }
};

class DiskFile final : public DlFileRecord {
public:
    DiskFile(std::FILE *file, bool writable) : file_(file), writable_(writable) {}

    int64_t Read(void *buffer, int64_t bytes) override {
        if (!Switch(false)) return -1;
        return int64_t(std::fread(buffer, 1, size_t(bytes), file_.get()));
    }
    int64_t Write(const void *buffer, int64_t bytes) override {
        if (!writable_ || !Switch(true)) return -1;
        return int64_t(std::fwrite(buffer, 1, size_t(bytes), file_.get()));
    }
    int64_t Position() override { return int64_t(ftello(file_.get())); }
    int64_t Size() override {
        if (writing_ && std::fflush(file_.get()) != 0) return -1;
        struct stat info {};
        if (fstat(fileno(file_.get()), &info) != 0) return -1;
        return int64_t(info.st_size);
    }
    bool SeekTo(int64_t position) override {
        started_ = false;  // a seek is the switch stdio wants between reading and writing
        return fseeko(file_.get(), off_t(position), SEEK_SET) == 0;
    }
    bool Extensible() const override { return writable_; }

private:
    // stdio needs a positioning call between a write and a read that follows it, and back.
    bool Switch(bool toWrite) {
        if (started_ && lastWasWrite_ != toWrite && fseeko(file_.get(), 0, SEEK_CUR) != 0) return false;
        started_ = true;
        lastWasWrite_ = toWrite;
        writing_ = writing_ || toWrite;
        return true;
    }

    std::unique_ptr<std::FILE, FileCloser> file_;
    bool writable_;
    bool started_ = false;
    bool lastWasWrite_ = false;
    bool writing_ = false;
};

// A file opened for reading, through buffers of its own: the position and
// the size are known here, so asking for them (the filter does after every
// order, for the progress) costs no system call. A few aligned blocks are
// kept, so that a segment called again and again and the place it returns
// to are both at hand. The size is the file's at opening, and grows when
// reads find the file grown.
class ReadFile final : public DlFileRecord {
public:
    ReadFile(int fd, int64_t size) : fd_(fd), size_(size) {}
    ~ReadFile() override { ::close(fd_); }
    ReadFile(const ReadFile &) = delete;
    ReadFile &operator=(const ReadFile &) = delete;

    int64_t Read(void *buffer, int64_t bytes) override {
        auto *out = static_cast<uint8_t *>(buffer);
        int64_t done = 0;
        while (done < bytes) {
            const Block *block = BlockAt(position_);
            if (block == nullptr) return done > 0 ? done : (failed_ ? -1 : 0);
            const int64_t offset = position_ - block->start;
            if (offset >= block->fill) break;  // the end of the file
            const int64_t count = std::min(bytes - done, block->fill - offset);
            std::memcpy(out + done, block->bytes.get() + offset, size_t(count));
            done += count;
            position_ += count;
        }
        return done;
    }
    int64_t Write(const void *, int64_t) override { return -1; }
    int64_t Position() override { return position_; }
    int64_t Size() override { return size_; }
    bool SeekTo(int64_t position) override {
        position_ = position;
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

    // The block holding `position`, read when no block holds it; null on an error.
    const Block *BlockAt(int64_t position) {
        const int64_t start = position / kBlockSize * kBlockSize;
        Block *oldest = &blocks_[0];
        for (Block &block : blocks_) {
            if (block.start == start && (position - start < block.fill || block.fill == kBlockSize)) {
                block.lastUse = ++uses_;
                return &block;
            }
            if (block.lastUse < oldest->lastUse) oldest = &block;
        }
        if (!oldest->bytes) oldest->bytes = std::make_unique<uint8_t[]>(size_t(kBlockSize));
        ssize_t got = 0;
        do {
            got = ::pread(fd_, oldest->bytes.get(), size_t(kBlockSize), off_t(start));
        } while (got < 0 && errno == EINTR);
        failed_ = got < 0;
        if (failed_) {
            oldest->start = -1;
            return nullptr;
        }
        oldest->start = start;
        oldest->fill = got;
        oldest->lastUse = ++uses_;
        size_ = std::max(size_, start + got);
        return oldest;
    }

    int fd_;
    int64_t size_;
    Block blocks_[kBlocks];
    uint64_t uses_ = 0;
    int64_t position_ = 0;
    bool failed_ = false;
};

std::unique_ptr<DlFileRecord> OpenPlainForReading(const char *name) {
    const int fd = ::open(name, O_RDONLY | O_CLOEXEC);
    if (fd < 0) return nullptr;
    struct stat info {};
    if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        return nullptr;
    }
    try {
        return std::make_unique<ReadFile>(fd, int64_t(info.st_size));
    } catch (const std::bad_alloc &) {
        ::close(fd);
        throw;
    }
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
    std::FILE *file = fdopen(fd, "w+b");
    if (file == nullptr) {
        ::close(fd);
        return nullptr;
    }
    return std::make_unique<DiskFile>(file, true);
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
    if (!file.Extensible()) {
        const int64_t size = file.Size();
        if (size < 0 || position > size) return false;
    }
    return file.SeekTo(position);
}

// Reads whole items only: a part item at the end of the data is left unread.
int32_t ReadItems(DlFile handle, void *buffer, int32_t count, int64_t itemSize) {
    DlFileRecord *file = Find(handle);
    if (file == nullptr || count < 0 || itemSize <= 0 || (buffer == nullptr && count > 0)) return -1;
    if (count == 0) return 0;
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

}  // namespace

extern "C" {

DlFile DlOpenFile(const char *name, const InputDescriptor *input, uint16_t mode) {
    if (qzgdi::detail::FileOpenModeFails(mode)) return nullptr;
    try {
        std::unique_ptr<DlFileRecord> file = Open(name, input, mode);
        return file ? Files().Add(std::move(file)) : nullptr;
    } catch (const std::bad_alloc &) {
        return nullptr;
    }
}

void DlCloseFile(DlFile file) { Files().Remove(file); }

int32_t DlSeekFile(DlFile handle, int32_t offset, uint16_t origin) {
    DlFileRecord *file = Find(handle);
    if (file == nullptr) return -1;
    int64_t base = 0;
    switch (origin) {
    case 0: base = 0; break;
    case 1: base = file->Position(); break;
    case 2: base = file->Size(); break;
    default: return -1;
    }
    if (base < 0) return -1;
    const int64_t position = base + offset;
    return MoveTo(*file, position) ? int32_t(position) : -1;
}

int32_t DlReadBytes(DlFile file, void *buffer, int32_t count) { return ReadItems(file, buffer, count, 1); }
int32_t DlReadShorts(DlFile file, int16_t *buffer, int32_t count) {
    return ReadItems(file, buffer, count, sizeof(int16_t));
}
int32_t DlReadDoubles(DlFile file, double *buffer, int32_t count) {
    return ReadItems(file, buffer, count, sizeof(double));
}
int32_t DlReadRecord(DlFile file, const char *layout, void *record, int32_t count) {
    const int64_t size = RecordSize(layout);
    return size == 0 ? -1 : ReadItems(file, record, count, size);
}

int32_t DlWriteBytes(DlFile file, const void *buffer, int32_t count) { return WriteItems(file, buffer, count, 1); }
int32_t DlWriteShorts(DlFile file, const int16_t *buffer, int32_t count) {
    return WriteItems(file, buffer, count, sizeof(int16_t));
}
int32_t DlWriteDoubles(DlFile file, const double *buffer, int32_t count) {
    return WriteItems(file, buffer, count, sizeof(double));
}
int32_t DlWriteRecord(DlFile file, const char *layout, const void *record, int32_t count) {
    const int64_t size = RecordSize(layout);
    return size == 0 ? -1 : WriteItems(file, record, count, size);
}

// No file option changes anything here: the values are accepted and ignored.
int32_t DlSetFileOptions(DlFile file, int32_t, int32_t) { return Find(file) == nullptr ? -1 : 0; }

}  // extern "C"
