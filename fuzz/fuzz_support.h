// What the fuzz targets share: the input as a host's memory block, a status
// callback that never stops, and one conversion on a given setup.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "zared/zared.h"
#include "zplatform/win32.h"

namespace fuzz {

int32_t ZARED_CALL ContinueAlways(intptr_t, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t *);

// The bytes as a movable global block; freed on every path.
class InputBlock {
public:
    InputBlock(const uint8_t *data, size_t size);
    ~InputBlock();
    InputBlock(const InputBlock &) = delete;
    InputBlock &operator=(const InputBlock &) = delete;
    HGLOBAL Handle() const { return handle_; }

private:
    HGLOBAL handle_;
};

// A file of this process for one target's inputs (a profile, a picture),
// rewritten for each input and removed when the process ends.
class ScratchFile {
public:
    explicit ScratchFile(const char *suffix);
    ~ScratchFile();
    ScratchFile(const ScratchFile &) = delete;
    ScratchFile &operator=(const ScratchFile &) = delete;
    // False when the bytes could not all be written.
    bool Write(const uint8_t *data, size_t size) const;
    const std::string &Path() const { return path_; }

private:
    std::string path_;
};

// ZARED_FUZZ_IMAGE_PIXEL_LIMIT from the environment: the most image pixels
// a target plays before it passes an input over; 0 (unset): no limit.
int64_t ImagePixelLimit();

// Deletes the picture's metafile unless it is the host's own input block.
void DiscardPicture(PictureResult &picture, HGLOBAL input);

// One conversion of the bytes as a memory block on `setup`, recorded by a
// capture that is dropped afterwards.
void ConvertMemoryBlock(void *setup, const uint8_t *data, size_t size);

}  // namespace fuzz
