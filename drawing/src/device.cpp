// Devices, their output and their pending error.
//
// The picture handed to the host when the output closes: `metafile` is the
// EMF player's metafile of the calls recorded since DlOpenOutput (null when the
// output was aborted or the player gives nothing); the box is the picture frame
// (the last DlSetPictureFrame, else the last DlSetWindow, else zeros) rounded
// to the nearest integers as left = x0, top = y0, right = x1, bottom = y1;
// `unitsPerInch` is 0, so the host takes the picture to be 5 inches across.
#include "device.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <mutex>
#include <string_view>
#include <vector>

#include "hooks.h"
#include "registry.h"
#include "zplatform/win32.h"
#include "zplayers/emf.h"

using qzgdi::Record;
using qzgdi::RecordSpan;
using qzgdi::detail::Operation;
namespace op = qzgdi::detail::op;
namespace rec = qzgdi::rec;

void DlDeviceRecord::InjectAfter(const Operation &operation) {
    if (auto injected = qzgdi::detail::InjectedErrorAfter(operation.name)) {
        SetPending(injected->code, injected->operation);
    }
}

namespace qzgdi::detail {
namespace {

Registry<DlDeviceRecord> &Devices() { return gDevices; }

std::string_view TextOf(const char *text) { return text == nullptr ? std::string_view() : std::string_view(text); }

int32_t RoundToInt(double value) {
    if (std::isnan(value)) return 0;
    const double limited = std::clamp(value, double(std::numeric_limits<int32_t>::min()),
                                      double(std::numeric_limits<int32_t>::max()));
    return int32_t(std::llround(limited));
}

HENHMETAFILE MetafileOf(RecordSpan picture) {
    try {
        const std::vector<uint8_t> bytes = PlayEmf(picture);
        if (bytes.empty() || bytes.size() > std::numeric_limits<UINT>::max()) return nullptr;
        return SetEnhMetaFileBits(UINT(bytes.size()), bytes.data());
    } catch (...) {
        return nullptr;  // no picture rather than an exception through the C interface
    }
}

// The calls of the open output, played where they lie.
HENHMETAFILE MakeMetafile(const DlDeviceRecord &device) {
    if (device.outputAborted) return nullptr;
    if (device.capture) {
        std::lock_guard lock(device.capture->mutex);
        if (!device.capture->closed) {
            if (device.capture->flags & DL_CAPTURE_NO_METAFILE) return nullptr;
            return MetafileOf(device.capture->recording.records().From(device.outputStart));
        }
    }
    return MetafileOf(device.own.records().From(device.outputStart));
}

void FillPicture(const DlDeviceRecord &device) {
    if (device.output == nullptr) return;
    PictureResult &picture = device.output->picture;
    const Rect box = device.frame ? *device.frame : device.window ? *device.window : Rect{};
    picture.metafile = MakeMetafile(device);
    picture.left = RoundToInt(box.x0);
    picture.top = RoundToInt(box.y0);
    picture.right = RoundToInt(box.x1);
    picture.bottom = RoundToInt(box.y1);
    picture.unitsPerInch = 0;
}

// Records a call whose result the caller needs; false when nothing could be recorded.
bool RecordNow(DlDeviceRecord &device, const Operation &operation, const Record &record) {
    try {
        device.Append(record);
        return true;
    } catch (const std::bad_alloc &) {
        device.SetPending(DL_ERROR_NO_MEMORY, operation.number);
        return false;
    }
}

// Where the next call of the device will be recorded, in bytes.
size_t NextOffset(DlDeviceRecord &device) {
    if (device.capture) {
        std::lock_guard lock(device.capture->mutex);
        if (!device.capture->closed) return device.capture->recording.Seal();
    }
    return device.own.Seal();
}

// The first output opened ends the calls that need placing among host events;
// a capture attached to that output takes the device's calls from here on.
void ConnectOutput(DlDeviceRecord &device, const OutputDescriptor *output) {
    device.sequencing = false;
    if (device.capture || output == nullptr) return;
    std::shared_ptr<CaptureState> capture = CaptureFor(output);
    if (!capture) return;
    std::lock_guard lock(capture->mutex);
    if (!capture->closed) Attach(device, capture);
}

}  // namespace

Registry<DlDeviceRecord> gDevices;

DlDeviceRecord *FindDeviceAnyWay(DrawingDevice device) { return gDevices.Find(device); }

}  // namespace qzgdi::detail

using namespace qzgdi::detail;

extern "C" {

// Every kind of device records the same way.
DrawingDevice DlCreateDevice(int32_t) {
    if (TakeDeviceCreationFailure()) return nullptr;
    try {
        return Devices().Add(std::make_unique<DlDeviceRecord>());
    } catch (const std::bad_alloc &) {
        return nullptr;
    }
}

// An output still open is dropped: its descriptor is not written.
void DlDestroyDevice(DrawingDevice handle) {
    std::unique_ptr<DlDeviceRecord> device = Devices().Remove(handle);
    if (device) Detach(*device, false);
}

int32_t DlSetDeviceNames(DrawingDevice device, const char *text1, const char *text2, const char *text3) {
    if (FindDevice(device) == nullptr) return -1;
    RecordCall(device, op::SetDeviceNames, [&](DlDeviceRecord &) -> std::optional<rec::SetDeviceNames> {
        return rec::SetDeviceNames{TextOf(text1), TextOf(text2), TextOf(text3)};
    });
    return 0;
}

// `reserved` and the option block are not used: this library has no output options.
int16_t DlOpenOutput(DrawingDevice handle, const char *outputName, const char *outputText, int32_t,
                     void *, OutputDescriptor *output) {
    DlDeviceRecord *device = FindDevice(handle);
    if (device == nullptr) return DL_ERROR_BAD_DEVICE;
    int16_t result = 0;
    try {
        if (!device->outputOpen) ConnectOutput(*device, output);
        const size_t start = NextOffset(*device);
        if (!RecordNow(*device, op::OpenOutput, rec::OpenOutput{TextOf(outputName), TextOf(outputText)})) {
            result = DL_ERROR_NO_MEMORY;
        } else if (device->outputOpen) {
            result = DL_ERROR_OUTPUT_OPEN;
        } else if (int16_t forced = ForcedOpenOutputResult(); forced != 0) {
            result = forced;
        } else {
            device->outputOpen = true;
            device->outputAborted = false;
            device->output = output;
            device->outputStart = start;
            device->frame.reset();
            device->window.reset();
        }
    } catch (const std::bad_alloc &) {
        result = DL_ERROR_NO_MEMORY;
    }
    device->AfterCall(op::OpenOutput);
    return result;
}

void DlStartOutput(DrawingDevice device, const char *outputName) {
    RecordCall(device, op::StartOutput,
               [&](DlDeviceRecord &) -> std::optional<rec::StartOutput> { return rec::StartOutput{TextOf(outputName)}; });
}

void DlFinishOutput(DrawingDevice device) {
    RecordCall(device, op::FinishOutput,
               [](DlDeviceRecord &) -> std::optional<rec::Bare> { return rec::Bare{qzgdi::Marker::FinishOutput}; });
}

int16_t DlCloseOutput(DrawingDevice handle) {
    DlDeviceRecord *device = FindDevice(handle);
    if (device == nullptr) return DL_ERROR_BAD_DEVICE;
    RecordNow(*device, op::CloseOutput, rec::Bare{qzgdi::Marker::CloseOutput});
    int16_t result = DL_ERROR_OUTPUT_CLOSED;
    if (device->outputOpen) {
        FillPicture(*device);
        device->outputOpen = false;
        device->output = nullptr;
        result = ForcedCloseOutputResult();
    }
    device->AfterCall(op::CloseOutput);
    return result;
}

void DlAbortOutput(DrawingDevice device) {
    RecordCall(device, op::AbortOutput, [](DlDeviceRecord &d) -> std::optional<rec::Bare> {
        if (d.outputOpen) d.outputAborted = true;
        return rec::Bare{qzgdi::Marker::AbortOutput};
    });
}

// `which` is not used: there is one pending error, which this call delivers and clears.
void DlGetError(DrawingDevice handle, int16_t, int32_t *pending, int16_t pair[2]) {
    if (pending != nullptr) *pending = 0;
    DlDeviceRecord *device = FindDevice(handle);
    if (device == nullptr || !device->pending) return;
    if (pending != nullptr) *pending = 1;
    if (pair != nullptr) {
        pair[0] = device->pending->code;
        pair[1] = device->pending->operation;
    }
    device->pending.reset();
}

}  // extern "C"
