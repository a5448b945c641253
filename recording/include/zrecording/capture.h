// A host's capture of its conversions, over the drawing library's C
// interface: attach it to the OutputDescriptor handed to the filter, send the
// status callback's calls to Status, and read the recorded calls with
// Records() once the import has returned.
#pragma once

#include <cstddef>
#include <cstdint>

#include "qzgdi/dl.h"
#include "zrecording/recording.h"

namespace qzgdi {

class Capture {
public:
    Capture() : handle_(DlCreateCapture()) {}
    ~Capture() { DlDestroyCapture(handle_); }
    Capture(const Capture &) = delete;
    Capture &operator=(const Capture &) = delete;

    // False when the capture could not be made or attached.
    bool Attach(const OutputDescriptor &output, int32_t flags = 0) {
        return handle_ != nullptr && DlAttachCapture(handle_, &output, flags) == 0;
    }
    void Status(int32_t kind, int32_t code, int32_t value1, int32_t value2, int32_t severity) {
        DlCaptureStatus(handle_, kind, code, value1, value2, severity);
    }
    // Valid until the next call that records into the capture.
    RecordSpan Records() const {
        size_t size = 0;
        const void *bytes = DlCaptureData(handle_, &size);
        return RecordSpan::FromBytes(bytes, size);
    }
    DlCapture handle() const { return handle_; }

private:
    DlCapture handle_;
};

}  // namespace qzgdi
