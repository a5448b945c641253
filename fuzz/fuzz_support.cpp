/*
 * Holds fuzz input in a movable global block or a temporary file, each released by its owner's
 * destructor. ConvertMemoryBlock puts the block's handle in the output's picture field, runs
 * ImportFile and passes the result to DiscardPicture. That field holds the input before the call
 * and may hold a new metafile after it, so the clean-up compares handles and the input block must
 * outlive it.
 */
#include "fuzz_support.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>


namespace fuzz {

int32_t ZARED_CALL ContinueAlways(intptr_t, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t *) { return 0; }

int64_t ImagePixelLimit() {
    const char *text = std::getenv("ZARED_FUZZ_IMAGE_PIXEL_LIMIT");
    return text != nullptr ? std::strtoll(text, nullptr, 10) : 0;
}

// An empty input still allocates one byte, so the handle stands for a real block.
InputBlock::InputBlock(const uint8_t *data, size_t size)
    : handle_(GlobalAlloc(GMEM_MOVEABLE, size == 0 ? 1 : size)) {
    if (handle_ == nullptr) return;
    if (void *target = GlobalLock(handle_)) {
        if (size != 0) std::memcpy(target, data, size);
        GlobalUnlock(handle_);
    }
}

InputBlock::~InputBlock() {
    if (handle_ != nullptr) GlobalFree(handle_);
}

ScratchFile::ScratchFile(const char *suffix) {
    const char *folder = std::getenv("TMPDIR");
    std::string pattern = std::string(folder != nullptr && folder[0] == '/' ? folder : "/tmp") +
                          "/zared-fuzz-XXXXXX" + suffix;
    // mkstemps fills in the X's in place and needs the suffix length to find them. On failure
    // path_ stays empty, which Write and the destructor test.
    const int fd = ::mkstemps(pattern.data(), int(std::strlen(suffix)));
    if (fd < 0) return;
    ::close(fd);
    path_ = pattern;
}

ScratchFile::~ScratchFile() {
    if (!path_.empty()) ::unlink(path_.c_str());
}

bool ScratchFile::Write(const uint8_t *data, size_t size) const {
    if (path_.empty()) return false;
    // O_TRUNC drops the tail of a longer previous input.
    const int fd = ::open(path_.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
    if (fd < 0) return false;
    size_t written = 0;
    while (written < size) {
        const ssize_t n = ::write(fd, data + written, size - written);
        if (n <= 0) break;
        written += size_t(n);
    }
    ::close(fd);
    return written == size;
}

void DiscardPicture(PictureResult &picture, HGLOBAL input) {
    // The input block is left to InputBlock's destructor; deleting it here would free it twice.
    if (picture.metafile == nullptr || picture.metafile == input) return;
    if (GetObjectType(picture.metafile) == OBJ_ENHMETAFILE) {
        DeleteEnhMetaFile(picture.metafile);
    } else {
        DeleteMetaFile(picture.metafile);
    }
    picture.metafile = nullptr;
}

void ConvertMemoryBlock(void *setup, const uint8_t *data, size_t size) {
    InputBlock input(data, size);
    if (input.Handle() == nullptr) return;
    OutputDescriptor output{};
    output.callback = ContinueAlways;
    output.picture.metafile = input.Handle();
    ImportRequest request{};
    request.setupHandle = setup;
    request.output = &output;
    {
        ImportFile(0, "", "", "", &request);
    }
    DiscardPicture(output.picture, input.Handle());
}

}  // namespace fuzz
