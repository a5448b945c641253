// Devices, their output and their pending error.
//
// The picture handed to the host when the output closes: `metafile` is the
// EMF player's metafile of the calls recorded since DlOpenOutput (null when the
// output was aborted or the player gives nothing); the box is the picture frame
// (the last DlSetPictureFrame, else the last DlSetWindow, else zeros) as
// left = x0, top = y0, right = x1, bottom = y1, in units fine enough for it:
// the frame's own units, or tenths, hundredths and so on where whole units
// would change its shape (a frame too large for the words takes tens,
// hundreds...). `unitsPerInch` makes the box 5 inches across its larger side,
// the size the metafile's header gives the picture, so that a host sizing
// the picture by its box gets the metafile's shape. A frame with no size or
// not finite is rounded as it is and leaves `unitsPerInch` 0 (the host's
// 5-inch rule then applies).
// A metafile due that cannot be made (memory, or past the 4 GiB it can
// hold) makes DlCloseOutput answer 300, with no metafile.
#include "device.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <mutex>
#include <ostream>
#include <streambuf>
#include <optional>
#include <string_view>
#include <variant>
#include <vector>

#include "hooks.h"
#include "registry.h"
#include "zplatform/win32.h"
#include "zplayers/emf.h"
#if !defined(_WIN32)
#include "zplatform/metafile.h"
#endif

using qzgdi::EmfWritten;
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

#if defined(_WIN32)
bool Begun(RecordSpan picture) {
    for (const auto &record : picture)
        if (std::holds_alternative<rec::BeginPicture>(record)) return true;
    return false;
}

// Windows makes a metafile of bytes made whole (and copies them).
HENHMETAFILE MetafileOf(RecordSpan picture, bool &outOfMemory) {
    try {
        const std::vector<uint8_t> bytes = PlayEmf(picture);
        HENHMETAFILE metafile = bytes.empty() || bytes.size() > std::numeric_limits<UINT>::max()
                                    ? nullptr
                                    : SetEnhMetaFileBits(UINT(bytes.size()), bytes.data());
        outOfMemory = metafile == nullptr && Begun(picture);
        return metafile;
    } catch (...) {
        outOfMemory = true;  // no picture rather than an exception through the C interface
        return nullptr;
    }
}
#else
// The metafile as a stream that seeks: the player writes it in place, its
// header last, so that it is held once, in the metafile itself.
class MetafileStream final : public std::streambuf {
public:
    explicit MetafileStream(HENHMETAFILE metafile) : metafile_(metafile) {}

protected:
    int_type overflow(int_type c) override {
        if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
        const char byte = traits_type::to_char_type(c);
        return xsputn(&byte, 1) == 1 ? c : traits_type::eof();
    }
    std::streamsize xsputn(const char *data, std::streamsize size) override {
        if (size <= 0 || at_ + uint64_t(size) > std::numeric_limits<UINT>::max() ||
            !ZpWriteEnhMetaFileBits(metafile_, UINT(at_), UINT(size), reinterpret_cast<const BYTE *>(data)))
            return 0;
        at_ += uint64_t(size);
        return size;
    }
    pos_type seekoff(off_type offset, std::ios_base::seekdir dir, std::ios_base::openmode) override {
        if (dir == std::ios_base::cur) offset += off_type(at_);
        if (dir == std::ios_base::end || offset < 0) return pos_type(off_type(-1));
        at_ = uint64_t(offset);
        return pos_type(offset);
    }
    pos_type seekpos(pos_type at, std::ios_base::openmode mode) override {
        return seekoff(off_type(at), std::ios_base::beg, mode);
    }

private:
    HENHMETAFILE metafile_;
    uint64_t at_ = 0;
};

HENHMETAFILE MetafileOf(RecordSpan picture, bool &outOfMemory) {
    HENHMETAFILE metafile = ZpCreateEnhMetaFile();
    if (metafile == nullptr) {
        outOfMemory = true;
        return nullptr;
    }
    EmfWritten written = EmfWritten::OutOfMemory;
    try {
        MetafileStream stream(metafile);
        std::ostream out(&stream);
        written = WriteEmf(picture, out);
    } catch (...) {
    }
    if (written == EmfWritten::Whole) return metafile;
    // Nothing to play is no metafile; anything else is one that could not be made.
    outOfMemory = written != EmfWritten::NothingToPlay;
    DeleteEnhMetaFile(metafile);
    return nullptr;
}
#endif

// The calls of the open output, played where they lie. `outOfMemory`: a
// metafile was due and could not be made.
HENHMETAFILE MakeMetafile(const DlDeviceRecord &device, bool &outOfMemory) {
    if (device.outputAborted) return nullptr;
    if (device.capture) {
        std::lock_guard lock(device.capture->mutex);
        if (!device.capture->closed) {
            if (device.capture->flags & DL_CAPTURE_NO_METAFILE) return nullptr;
            return MetafileOf(device.capture->recording.records().From(device.outputStart), outOfMemory);
        }
    }
    return MetafileOf(device.own.records().From(device.outputStart), outOfMemory);
}

struct PictureBox {
    int32_t left = 0, top = 0, right = 0, bottom = 0, unitsPerInch = 0;
};

// Where the box's sides, in inches at its units per inch, are within this
// fraction of the frame's at 5 inches across, it is fine enough.
constexpr double kBoxTolerance = 2e-4;
// The box's corners stay within this, so that its sides fit the words too.
constexpr double kLargestCorner = double(1 << 30);

PictureBox BoxFor(const Rect &frame) {
    PictureBox rounded{RoundToInt(frame.x0), RoundToInt(frame.y0), RoundToInt(frame.x1), RoundToInt(frame.y1), 0};
    const double width = std::fabs(frame.x1 - frame.x0), height = std::fabs(frame.y1 - frame.y0);
    const double longer = std::max(width, height);
    const double corner = std::max({std::fabs(frame.x0), std::fabs(frame.y0), std::fabs(frame.x1), std::fabs(frame.y1)});
    if (!std::isfinite(longer) || !std::isfinite(corner) || !(longer > 0)) return rounded;
    const double inchesWide = 5 * width / longer, inchesHigh = 5 * height / longer;
    // From the frame's own units (or the finest power of ten that fits, for
    // a frame too large) to the first power of ten that keeps its size.
    int power = corner > kLargestCorner ? int(std::floor(std::log10(kLargestCorner / corner))) : 0;
    std::optional<PictureBox> best;
    for (; power <= 15; ++power) {
        const double unit = std::pow(10.0, power);
        if (corner * unit > kLargestCorner) break;
        const auto at = [&](double v) { return int32_t(std::llround(v * unit)); };
        PictureBox box{at(frame.x0), at(frame.y0), at(frame.x1), at(frame.y1), 0};
        const double wide = std::fabs(double(box.right) - double(box.left)),
                     high = std::fabs(double(box.bottom) - double(box.top));
        box.unitsPerInch = int32_t(std::llround(std::max(wide, high) / 5));
        if (box.unitsPerInch < 1) continue;
        best = box;
        const auto fits = [&](double units, double inches) {
            return inches == 0 ? units == 0 : std::fabs(units / box.unitsPerInch - inches) <= kBoxTolerance * inches;
        };
        if (fits(wide, inchesWide) && fits(high, inchesHigh)) break;
    }
    return best.value_or(rounded);
}

// False when the picture's metafile could not be made for lack of memory.
bool FillPicture(const DlDeviceRecord &device) {
    if (device.output == nullptr) return true;
    PictureResult &picture = device.output->picture;
    const PictureBox box = BoxFor(device.frame ? *device.frame : device.window ? *device.window : Rect{});
    bool outOfMemory = false;
    picture.metafile = MakeMetafile(device, outOfMemory);
    picture.left = box.left;
    picture.top = box.top;
    picture.right = box.right;
    picture.bottom = box.bottom;
    picture.unitsPerInch = box.unitsPerInch;
    return !outOfMemory;
}

// Records a call whose result the caller needs; false when nothing could be recorded.
bool RecordNow(DlDeviceRecord &device, const Operation &operation, const Record &record) {
    return RecordOrPend(device, operation, [&] { device.Append(record); });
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
    return Guarded(DrawingDevice(nullptr), [] { return Devices().Add(std::make_unique<DlDeviceRecord>()); });
}

// An output still open is dropped: its descriptor is not written.
void DlDestroyDevice(DrawingDevice handle) {
    Guarded([&] {
        std::unique_ptr<DlDeviceRecord> device = Devices().Remove(handle);
        if (device) Detach(*device, false);
    });
}

int32_t DlSetDeviceNames(DrawingDevice device, const char *text1, const char *text2, const char *text3) {
    return Guarded(-1, [&] {
        if (FindDevice(device) == nullptr) return -1;
        RecordCall(device, op::SetDeviceNames, [&](DlDeviceRecord &) -> std::optional<rec::SetDeviceNames> {
            return rec::SetDeviceNames{TextOf(text1), TextOf(text2), TextOf(text3)};
        });
        return 0;
    });
}

// `reserved` and the option block are not used: this library has no output options.
int16_t DlOpenOutput(DrawingDevice handle, const char *outputName, const char *outputText, int32_t,
                     void *, OutputDescriptor *output) {
    DlDeviceRecord *device = Guarded(static_cast<DlDeviceRecord *>(nullptr), [&] { return FindDevice(handle); });
    if (device == nullptr) return DL_ERROR_BAD_DEVICE;
    const int16_t result = Guarded(int16_t(DL_ERROR_NO_MEMORY), [&]() -> int16_t {
        if (!device->outputOpen) ConnectOutput(*device, output);
        const size_t start = NextOffset(*device);
        if (!RecordNow(*device, op::OpenOutput, rec::OpenOutput{TextOf(outputName), TextOf(outputText)})) {
            return DL_ERROR_NO_MEMORY;
        }
        if (device->outputOpen) return DL_ERROR_OUTPUT_OPEN;
        if (int16_t forced = ForcedOpenOutputResult(); forced != 0) return forced;
        device->outputOpen = true;
        device->outputAborted = false;
        device->output = output;
        device->outputStart = start;
        device->frame.reset();
        device->window.reset();
        return 0;
    });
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
    DlDeviceRecord *device = Guarded(static_cast<DlDeviceRecord *>(nullptr), [&] { return FindDevice(handle); });
    if (device == nullptr) return DL_ERROR_BAD_DEVICE;
    RecordNow(*device, op::CloseOutput, rec::Bare{qzgdi::Marker::CloseOutput});
    int16_t result = DL_ERROR_OUTPUT_CLOSED;
    if (device->outputOpen) {
        const bool made = FillPicture(*device);
        device->outputOpen = false;
        device->output = nullptr;
        result = made ? ForcedCloseOutputResult() : int16_t(DL_ERROR_NO_MEMORY);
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
    DlDeviceRecord *device = Guarded(static_cast<DlDeviceRecord *>(nullptr), [&] { return FindDevice(handle); });
    if (device == nullptr || !device->pending) return;
    if (pending != nullptr) *pending = 1;
    if (pair != nullptr) {
        pair[0] = device->pending->code;
        pair[1] = device->pending->operation;
    }
    device->pending.reset();
}

}  // extern "C"
