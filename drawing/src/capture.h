// Captures: recordings that a host attaches to its OutputDescriptor.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "qzgdi/dl.h"
#include "zrecording/recording.h"

struct DlDeviceRecord;

namespace qzgdi::detail {

// A capture is locked around every call recorded into it and is almost never
// contended (its host adds events from the thread that converts), so the
// lock is a flag: taking it costs one exchange, where a mutex costs a few
// times that on every call. A thread that finds it taken yields while it waits.
class CaptureLock {
public:
    void lock() {
        while (locked_.exchange(true, std::memory_order_acquire)) {
            while (locked_.load(std::memory_order_relaxed)) std::this_thread::yield();
        }
    }
    // Takes the lock when it is free, without waiting.
    bool try_lock() { return !locked_.exchange(true, std::memory_order_acquire); }
    void unlock() { locked_.store(false, std::memory_order_release); }

private:
    std::atomic<bool> locked_{false};
};

struct CaptureState {
    CaptureLock mutex;
    Recording recording;
    int32_t flags = 0;
    bool closed = false;  // the host destroyed the capture
    int attachedDevices = 0;
    // Host events appended while no device was attached: where they begin and
    // their sequence numbers, so that a device attaching later places the
    // calls it made before among them.
    size_t pendingStart = 0;
    std::vector<uint64_t> pendingSequence;
};

// The next number of the sequence that orders calls and host events.
uint64_t NextSequence();
// The capture attached to `output`, if any.
std::shared_ptr<CaptureState> CaptureFor(const OutputDescriptor *output);
// Numbers the device's first calls, made before its output was opened, so
// that a capture attaching later places them among its host events.
void Sequence(DlDeviceRecord &device);
// Moves the device's calls so far into the capture (in sequence with the
// capture's pending host events) and attaches the device. The capture is locked.
void Attach(DlDeviceRecord &device, const std::shared_ptr<CaptureState> &capture);
// The device is going away or its capture closed: lets go of the capture.
// With `keepOpenOutput`, the calls of the open output so far move into the
// device's own recording.
void Detach(DlDeviceRecord &device, bool keepOpenOutput);

}  // namespace qzgdi::detail
