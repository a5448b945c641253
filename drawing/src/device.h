// A drawing device: where its calls are recorded, its pending error and its
// output.
#pragma once

#include <cstddef>
#include <optional>
#include <utility>

#include "operations.h"
#include "qzgdi/dl.h"
#include "qzgdi/recording.h"

struct DlDeviceRecord {
    struct PendingError {
        int16_t code;
        int16_t operation;
    };

    qzgdi::Recording own;
    // `own`, or the Recording of the capture that was open on the creating thread.
    qzgdi::Recording *target = &own;
    std::optional<PendingError> pending;

    bool outputOpen = false;
    bool outputAborted = false;
    OutputDescriptor *output = nullptr;
    // Where the open output's calls begin in *target.
    size_t outputStart = 0;
    std::optional<qzgdi::Rect> frame;
    std::optional<qzgdi::Rect> window;

    void Append(qzgdi::Record record) { target->push_back(std::move(record)); }
    void SetPending(int16_t code, int16_t operation) { pending = PendingError{code, operation}; }
    // Counts the call for the error-injection hook.
    void AfterCall(const qzgdi::detail::Operation &operation);
};

namespace qzgdi::detail {

DlDeviceRecord *FindDevice(DrawingDevice device);
// The open capture of this thread, or null.
Recording *CurrentCapture();
// A capture is closing: its devices go on recording into their own picture,
// keeping what their open output has recorded so far.
void DetachCapture(const Recording *capture);

// Records one call: `make(device)` gives the record, or nullopt when the call
// has nothing to record (a null argument). Lack of memory leaves an error pending.
template <class Make>
void RecordCall(DrawingDevice handle, const Operation &operation, Make &&make) {
    DlDeviceRecord *device = FindDevice(handle);
    if (device == nullptr) return;
    try {
        std::optional<Record> record = make(*device);
        if (record) device->Append(std::move(*record));
    } catch (const std::bad_alloc &) {
        device->SetPending(DL_ERROR_NO_MEMORY, operation.number);
    }
    device->AfterCall(operation);
}

}  // namespace qzgdi::detail
