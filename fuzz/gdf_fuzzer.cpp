// libFuzzer target: one whole conversion of the input as a GDF picture,
// handed over in a memory block as a host does (closing the output already
// plays the picture into its metafile), recorded by a capture and played
// into the trace player as well.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "qzgdi/capture.h"
#include "qzgdi/players/trace.h"
#include "qzgdi/recording.h"
#include "zared/zared.h"
#include "zared/zared_records.h"
#include "zplatform/win32.h"

namespace {

int32_t ZARED_CALL ContinueAlways(intptr_t, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t *) { return 0; }

// The input as a movable global block; freed on every path.
class InputBlock {
public:
    InputBlock(const uint8_t *data, size_t size) : handle_(GlobalAlloc(GMEM_MOVEABLE, size == 0 ? 1 : size)) {
        if (handle_ == nullptr) return;
        if (void *target = GlobalLock(handle_)) {
            if (size != 0) std::memcpy(target, data, size);
            GlobalUnlock(handle_);
        }
    }
    ~InputBlock() {
        if (handle_ != nullptr) GlobalFree(handle_);
    }
    InputBlock(const InputBlock &) = delete;
    InputBlock &operator=(const InputBlock &) = delete;
    HGLOBAL Handle() const { return handle_; }

private:
    HGLOBAL handle_;
};

void PlayRecording(const qzgdi::Recording &recording) {
    size_t characters = 0;
    for (const qzgdi::Record &record : recording) characters += qzgdi::TraceLine(record).size();
    // Keep the result alive so that the player is not optimised away.
    volatile size_t sink = characters;
    (void)sink;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    InputBlock input(data, size);
    if (input.Handle() == nullptr) return 0;
    void *setup = CreateSetup(nullptr, nullptr, nullptr, 0);
    if (setup == nullptr) return 0;

    OutputDescriptor output{};
    output.callback = ContinueAlways;
    output.picture.metafile = input.Handle();
    ImportRequest request{};
    request.setupHandle = setup;
    request.output = &output;

    qzgdi::Recording recording;
    {
        qzgdi::CaptureScope capture(recording);
        ImportFile(0, "", "", "", &request);
    }
    DestroySetup(setup);
    if (output.picture.metafile != nullptr && output.picture.metafile != input.Handle()) {
        DeleteEnhMetaFile(output.picture.metafile);
    }
    PlayRecording(recording);
    return 0;
}
