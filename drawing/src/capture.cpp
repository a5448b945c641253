// Captures. A handle names a CaptureState shared with the devices attached to
// it, so a device never records into a capture that is gone: one destroyed by
// its host is closed, and its devices go back to their own recordings.
#include "capture.h"

#include <atomic>
#include <new>
#include <unordered_map>

#include "device.h"
#include "qzgdi/testing.h"
#include "registry.h"

// What a handle stands for. The state is shared and can outlive this record while a device is
// attached; the output is used here as a lookup key and is not read through. A null output means
// the capture was not attached to one yet.
struct DlCaptureRecord {
    std::shared_ptr<qzgdi::detail::CaptureState> state = std::make_shared<qzgdi::detail::CaptureState>();
    const OutputDescriptor *output = nullptr;
};

namespace qzgdi::detail {
namespace {

// Only the first calls of a device need placing among host events: the few
// it makes before its output is opened.
constexpr size_t kMaxSequenced = 64;

// One counter serves device calls and host events, so their numbers can be compared. It starts at
// 1, which leaves 0 below every number given out; Attach uses that for calls without a number.
std::atomic<uint64_t> gSequence{1};

Registry<DlCaptureRecord> &Captures() {
    static Registry<DlCaptureRecord> captures;
    return captures;
}

// Maps an output to the capture waiting for it, at most one per output. The mutex guards the map,
// not the states it points to.
struct Attachments {
    std::mutex mutex;
    std::unordered_map<const OutputDescriptor *, std::shared_ptr<CaptureState>> byOutput;
};

Attachments &AttachmentTable() {
    static Attachments table;
    return table;
}

void Forget(const DlCaptureRecord &capture) {
    if (capture.output == nullptr) return;
    Attachments &table = AttachmentTable();
    std::lock_guard lock(table.mutex);
    auto found = table.byOutput.find(capture.output);
    // The entry is erased only if it still names this capture. If A was attached to an output and
    // B then took the same one over, destroying A must leave B's entry alone.
    if (found != table.byOutput.end() && found->second == capture.state) table.byOutput.erase(found);
}

}  // namespace

// Relaxed order is enough: the numbers must be distinct and rising, while the recordings
// themselves are guarded by mutexes.
uint64_t NextSequence() { return gSequence.fetch_add(1, std::memory_order_relaxed); }

// Returns a shared pointer, so the state stays alive for the caller even if the entry is forgotten
// right after the lock is released.
std::shared_ptr<CaptureState> CaptureFor(const OutputDescriptor *output) {
    Attachments &table = AttachmentTable();
    std::lock_guard lock(table.mutex);
    auto found = table.byOutput.find(output);
    return found == table.byOutput.end() ? nullptr : found->second;
}

// Moves the device's own calls into the capture and attaches it. The caller holds the capture's
// mutex, as DlTestAttachDevice does; Detach, by contrast, takes it itself.
void Attach(DlDeviceRecord &device, const std::shared_ptr<CaptureState> &capture) {
    Recording &into = capture->recording;
    if (capture->attachedDevices > 0 || capture->pendingSequence.empty()) {
        into.Append(device.own.records());
    } else {
        // Merge the device's earlier calls with the host events that came
        // while nothing was attached, by their sequence numbers. Calls beyond
        // the numbered ones keep the number of the last.
        Recording merged;
        // Everything before pendingStart, a byte offset, is already in order and is copied
        // unchanged.
        merged.Append(RecordSpan(into.data(), capture->pendingStart));
        const RecordSpan events = into.records().From(capture->pendingStart);
        auto event = events.begin();
        size_t eventIndex = 0;
        size_t callIndex = 0;
        uint64_t callSequence = 0;
        for (const Record &call : device.own) {
            if (callIndex < device.ownSequence.size()) callSequence = device.ownSequence[callIndex];
            ++callIndex;
            // Puts each event before the first call with a higher number: calls 3 and 7 with
            // events 1, 5 and 9 come out as 1, 3, 5, 7, 9. A device without numbers compares with
            // 0, so its calls go ahead of the events.
            while (event != events.end() && eventIndex < capture->pendingSequence.size() &&
                   capture->pendingSequence[eventIndex] < callSequence) {
                merged.Append(*event);
                ++event, ++eventIndex;
            }
            merged.Append(call);
        }
        for (; event != events.end(); ++event) merged.Append(*event);
        // The merged recording replaces the old one only once it is complete, so a failed
        // allocation during the merge leaves the capture as it was.
        into = std::move(merged);
    }
    capture->pendingSequence.clear();
    ++capture->attachedDevices;
    device.own.clear();
    device.ownSequence.clear();
    device.capture = capture;
}

void Detach(DlDeviceRecord &device, bool keepOpenOutput) {
    if (!device.capture) return;
    // The pointer is moved out first, so the device is detached even if the copying below fails.
    // The local pointer is declared before the lock and so outlives it, keeping the mutex alive
    // until it is released.
    std::shared_ptr<CaptureState> capture = std::move(device.capture);
    std::lock_guard lock(capture->mutex);
    if (keepOpenOutput && device.outputOpen) {
        const bool kept = Guarded(false, [&] {
            // Takes back only what was recorded since the open output began; earlier records
            // remain with the capture alone.
            device.own.Append(capture->recording.records().From(device.outputStart));
            return true;
        });
        if (!kept) device.own.clear();  // the picture so far is lost, but nothing dangles
    }
    device.outputStart = 0;
    // When the last device leaves, the current end is marked as the place where unattached host
    // events begin, ready for the next merge.
    if (--capture->attachedDevices == 0) capture->pendingStart = capture->recording.Seal();
}

}  // namespace qzgdi::detail

using namespace qzgdi::detail;

void qzgdi::detail::Sequence(DlDeviceRecord &device) {
    // Entry i numbers the device's own call i, so this has to run once for each call, in order,
    // until the cap is reached.
    if (device.ownSequence.size() < kMaxSequenced) device.ownSequence.push_back(NextSequence());
}

extern "C" {

DlCapture DlCreateCapture(void) {
    return Guarded(DlCapture(nullptr), [] { return Captures().Add(std::make_unique<DlCaptureRecord>()); });
}

void DlDestroyCapture(DlCapture handle) {
    Guarded([&] {
        std::unique_ptr<DlCaptureRecord> capture = Captures().Remove(handle);
        if (!capture) return;
        // The output is forgotten before the state is closed, so an output opened from now on no
        // longer finds this capture. Attached devices still share the state and can see the closed
        // flag under its mutex.
        Forget(*capture);
        std::lock_guard lock(capture->state->mutex);
        capture->state->closed = true;
    });
}

int32_t DlAttachCapture(DlCapture handle, const OutputDescriptor *output, int32_t flags) {
    return Guarded(-1, [&] {
        DlCaptureRecord *capture = Captures().Find(handle);
        if (capture == nullptr || output == nullptr) return -1;
        // Drops the previous output first, so a capture waits for one output at a time.
        Forget(*capture);
        {
            // This lock ends with its block, before the table is locked, so the two mutexes are
            // not held together here.
            std::lock_guard lock(capture->state->mutex);
            capture->state->flags = flags;
        }
        Attachments &table = AttachmentTable();
        std::lock_guard lock(table.mutex);
        table.byOutput[output] = capture->state;
        capture->output = output;
        return 0;
    });
}

int32_t DlCaptureStatus(DlCapture handle, int32_t kind, int32_t code, int32_t value1, int32_t value2,
                        int32_t severity) {
    return Guarded(-1, [&] {
        DlCaptureRecord *capture = Captures().Find(handle);
        if (capture == nullptr) return -1;
        CaptureState &state = *capture->state;
        std::lock_guard lock(state.mutex);
        // With a device attached, appending at once already gives the right order. Without one,
        // the event gets a number so Attach can place it, and the first such event marks where the
        // pending part begins.
        if (state.attachedDevices == 0) {
            if (state.pendingSequence.empty()) state.pendingStart = state.recording.Seal();
            state.pendingSequence.push_back(NextSequence());
        }
        state.recording.Append(qzgdi::rec::Status{kind, code, value1, value2, severity});
        return 0;
    });
}

const void *DlCaptureData(DlCapture handle, size_t *size) {
    // Set before anything can fail, so an unknown handle, an empty recording or an exception all
    // report size 0 with a null pointer.
    if (size != nullptr) *size = 0;
    return Guarded(static_cast<const void *>(nullptr), [&]() -> const void * {
        DlCaptureRecord *capture = Captures().Find(handle);
        if (capture == nullptr) return nullptr;
        std::lock_guard lock(capture->state->mutex);
        qzgdi::Recording &recording = capture->state->recording;
        if (recording.empty()) return nullptr;
        // The bytes handed over stay as they are: later calls go into new records.
        const size_t bytes = recording.Seal();
        if (size != nullptr) *size = bytes;
        return recording.data();
    });
}

#if defined(ZARED_TEST_HOOKS)
int32_t DlTestAttachDevice(DlCapture handle, DrawingDevice device) {
    return Guarded(-1, [&] {
        DlCaptureRecord *capture = Captures().Find(handle);
        DlDeviceRecord *record = FindDevice(device);
        // A device that already has a capture is refused; attaching it again would leave the first
        // capture's device count too high.
        if (capture == nullptr || record == nullptr || record->capture) return -1;
        std::lock_guard lock(capture->state->mutex);
        Attach(*record, capture->state);
        return 0;
    });
}
#endif

}  // extern "C"
