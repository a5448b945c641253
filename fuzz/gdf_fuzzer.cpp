// libFuzzer target: one whole conversion of the input as a GDF picture,
// handed over in a memory block (inputs of even size) or as host data (odd
// size), as hosts do (closing the output already
// plays the picture into its metafile), recorded by a capture and played
// into the trace player as well.
//
// ZARED_FUZZ_IMAGE_PIXEL_LIMIT=N in the environment passes over inputs that
// declare an image of more than N pixels: playing a large image costs time in
// proportion to its area, so such inputs, a few hundred bytes long, hit the
// time-out and keep the fuzzer from the rest of the filter.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "fuzz_support.h"
#include "zrecording/capture.h"
#include "zplayers/null_canvas.h"
#include "zrecording/recording.h"
#include "zared/zared.h"
#include "zared/zared_records.h"
#include "gdf/order_codes.h"
#include "setup/SetupBlock.h"
#include "zplatform/win32.h"

using namespace zared;

namespace {

int16_t Int16At(const uint8_t *data, size_t size, size_t at) {
    const uint8_t high = at < size ? data[at] : 0, low = at + 1 < size ? data[at + 1] : 0;
    return int16_t(uint16_t(high << 8 | low));
}

// The largest width x height of the begin image orders, framed the way the
// order stream frames them (a rough reading: the prologue is not skipped).
int64_t LargestImage(const uint8_t *data, size_t size) {
    if (size < 2) return 0;
    const size_t coordSize = size > 3 && data[1] >= 2 && data[3] == 2 ? 2 : 4;
    int64_t largest = 0;
    size_t i = 2 + size_t(data[1]);
    while (i < size) {
        const uint8_t code = data[i++];
        size_t length = 0;
        const zared::order::Frame frame = zared::order::FrameOf(code);
        if (frame == zared::order::Frame::OneDataByte) {
            length = 1;
        } else if (frame == zared::order::Frame::LengthByte && i < size) {
            length = data[i++];
        }
        if (code == 0xD1 || code == 0x91) {
            const size_t at = i + (code == 0xD1 ? 2 * coordSize + 2 : 2);
            const int64_t width = Int16At(data, size, at), height = Int16At(data, size, at + 2);
            if (width > 0 && height > 0) largest = std::max(largest, width * height);
        }
        i += length;
        if (i < size && data[i] == 0x00) ++i;
    }
    return largest;
}

// The walker into a canvas that draws nothing: what is measured and searched
// is the filter and the walker, not a writer's formatting.
void PlayRecording(qzgdi::RecordSpan recording) {
    qzgdi::style::NullCanvas canvas;
    [[maybe_unused]] const bool whole = qzgdi::style::WalkPicture(recording, canvas);
    // Keep the result alive so that the walk is not optimised away.
    volatile size_t sink = canvas.items();
    (void)sink;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    static const int64_t pixelLimit = fuzz::ImagePixelLimit();
    if (pixelLimit > 0 && LargestImage(data, size) > pixelLimit) return 0;
    fuzz::InputBlock input(data, size);
    if (input.Handle() == nullptr) return 0;
    void *setup = CreateSetup(nullptr, nullptr, nullptr, 0);
    if (setup == nullptr) return 0;

    OutputDescriptor output{};
    output.callback = fuzz::ContinueAlways;
    ImportRequest request{};
    request.setupHandle = setup;
    request.output = &output;
    const bool asHostData = size % 2 == 1;
    DlHostData hostData{data, int32_t(size)};
    if (asHostData) {
        if (auto *block = static_cast<SetupBlock *>(GlobalLock(setup))) {
            block->optionArea.inputData = &hostData;
            GlobalUnlock(setup);
        }
        request.importFlags = 5;
    } else {
        output.picture.metafile = input.Handle();
    }

    qzgdi::Capture capture;
    capture.Attach(output);
    ImportFile(0, "", "", asHostData ? "/nonexistent-zared-fuzz/host-data.gdf" : "", &request);
    DestroySetup(setup);
    if (output.picture.metafile != nullptr && output.picture.metafile != input.Handle()) {
        DeleteEnhMetaFile(output.picture.metafile);
    }
    PlayRecording(capture.Records());
    return 0;
}
