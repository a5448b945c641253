// A drawing device: where its calls are recorded, its pending error and its
// output.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <utility>
#include <variant>
#include <vector>

#include "boundary.h"
#include "capture.h"
#include "hooks.h"
#include "registry.h"
#include "qzgdi/dl.h"
#include "zplayers/operations.h"
#include "zrecording/recording.h"

struct DlDeviceRecord {
    struct PendingError {
        int16_t code;
        int16_t operation;
    };

    // The device's own picture, until a capture takes over its calls.
    qzgdi::Recording own;
    // Sequence numbers of the first calls in `own`, made before an output
    // was opened, so that they can be placed among a capture's host events.
    std::vector<uint64_t> ownSequence;
    bool sequencing = true;
    // The capture this device records into, from the DlOpenOutput whose
    // output it was attached to.
    std::shared_ptr<qzgdi::detail::CaptureState> capture;
    std::optional<PendingError> pending;

    bool outputOpen = false;
    bool outputAborted = false;
    OutputDescriptor *output = nullptr;
    // Where the open output's calls begin, in bytes, in the recording that holds them.
    size_t outputStart = 0;
    std::optional<qzgdi::Rect> frame;
    std::optional<qzgdi::Rect> window;

    // May throw std::bad_alloc.
    template <class Kind> void Append(const Kind &record) {
        if (capture) {
            {
                std::lock_guard lock(capture->mutex);
                if (!capture->closed) {
                    capture->recording.Add(record);
                    return;
                }
            }
            qzgdi::detail::Detach(*this, true);
        }
        if (sequencing) qzgdi::detail::Sequence(*this);
        own.Add(record);
    }
    void Append(const qzgdi::Record &record) {
        std::visit([this](const auto &kind) { Append(kind); }, record);
    }
    void SetPending(int16_t code, int16_t operation) { pending = PendingError{code, operation}; }
    // Counts the call for the error-injection hook.
    void AfterCall(const qzgdi::detail::Operation &operation) noexcept {
        if (qzgdi::detail::AnyInjection()) qzgdi::detail::Guarded([&] { InjectAfter(operation); });
    }
    void InjectAfter(const qzgdi::detail::Operation &operation);
};

namespace qzgdi::detail {

// Every call looks its device up: the table of live devices is probed here,
// and only what it does not list is searched for out of line.
extern Registry<DlDeviceRecord> gDevices;
DlDeviceRecord *FindDeviceAnyWay(DrawingDevice device);
inline DlDeviceRecord *FindDevice(DrawingDevice device) {
    if (DlDeviceRecord *found = gDevices.FindListed(device)) return found;
    return FindDeviceAnyWay(device);
}

// The whole of a call when nothing is out of the way: a listed device
// recording into an open capture whose lock is free at once, and no error to
// inject; `add(recording)` records the call when that needs neither a
// growing block nor anything that can fail (Recording::TryAddSmallInt,
// TryAddBare). Done as RecordCall would, with no call made (so with no frame
// to set up); false, nothing done, when any of that does not hold: the call
// then goes the whole way.
template <class Add> inline bool RecordAtOnce(DrawingDevice handle, Add &&add) noexcept {
    DlDeviceRecord *device = gDevices.FindListed(handle);
    if (device == nullptr || AnyInjection()) return false;
    CaptureState *capture = device->capture.get();
    if (capture == nullptr || !capture->mutex.try_lock()) return false;
    const bool recorded = !capture->closed && add(capture->recording);
    capture->mutex.unlock();
    return recorded;
}

inline bool SetSmallIntAtOnce(DrawingDevice handle, IntAttr attr, int32_t value) noexcept {
    return RecordAtOnce(handle, [&](Recording &recording) { return recording.TryAddSmallInt(attr, value); });
}

// Runs `record()`, which records one call of the device; when it cannot
// (lack of memory above all) the call leaves DL_ERROR_NO_MEMORY pending.
// False then.
template <class Body>
bool RecordOrPend(DlDeviceRecord &device, const Operation &operation, Body &&record) noexcept {
    const bool recorded = Guarded(false, [&] {
        record();
        return true;
    });
    if (!recorded) device.SetPending(DL_ERROR_NO_MEMORY, operation.number);
    return recorded;
}

// The whole of a device's call, as the C interface makes it: `make(device)`
// gives the record (an optional of its kind), or nullopt when the call has
// nothing to record (a null argument).
template <class Make>
void RecordCall(DrawingDevice handle, const Operation &operation, Make &&make) noexcept {
    Guarded([&] {
        DlDeviceRecord *device = FindDevice(handle);
        if (device == nullptr) return;
        RecordOrPend(*device, operation, [&] {
            auto record = make(*device);
            if (record) device->Append(*record);
        });
        device->AfterCall(operation);
    });
}

}  // namespace qzgdi::detail
