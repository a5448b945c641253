#include "filter_run.h"

#include <chrono>
#include <variant>

#include "qzgdi/capture.h"
#include "temporaries.h"
#include "zared/zared.h"
#include "zplatform/win32.h"

namespace gdfconv {
namespace {

using Clock = std::chrono::steady_clock;
constexpr int32_t kProgressKind = 0;

struct StopWatch {
    bool timed = false;
    Clock::time_point deadline;
    bool timedOut = false, signalled = false;
};

// The converter's status callback: every call goes into the capture, so that
// the trace shows it among the drawing calls, and is answered with 0 (go on),
// or, once the time is up or a signal came, 1 (stop) to a progress report.
int32_t ZARED_CALL RecordStatus(intptr_t callbackData, int32_t kind, int32_t code, int32_t value1,
                                int32_t value2, int32_t severity, int32_t * /*messageArguments*/) {
    qzgdi::CaptureScope::AppendToCurrent(qzgdi::rec::Status{kind, code, value1, value2, severity});
    auto *watch = reinterpret_cast<StopWatch *>(callbackData);
    if (kind != kProgressKind || watch == nullptr) return 0;
    if (StopRequested()) watch->signalled = true;
    else if (watch->timed && Clock::now() >= watch->deadline) watch->timedOut = true;
    return watch->signalled || watch->timedOut ? 1 : 0;
}

std::vector<uint8_t> TakeMetafileBytes(void *metafile) {
    std::vector<uint8_t> bytes;
    if (metafile == nullptr) return bytes;
    const UINT size = GetEnhMetaFileBits(metafile, 0, nullptr);
    if (size > 0) {
        bytes.resize(size);
        if (GetEnhMetaFileBits(metafile, size, bytes.data()) != size) bytes.clear();
    }
    DeleteEnhMetaFile(metafile); // the host owns the metafile it was handed
    return bytes;
}

bool HoldsBegunPicture(const qzgdi::Recording &recording) {
    for (const auto &record : recording)
        if (std::holds_alternative<qzgdi::rec::BeginPicture>(record)) return true;
    return false;
}

const char *OrNull(const std::optional<std::string> &text) { return text ? text->c_str() : nullptr; }

}  // namespace

FilterRun RunFilter(const std::string &inputName, const FilterSettings &settings) {
    FilterRun run;
    void *setup = CreateSetup(nullptr, OrNull(settings.profile), OrNull(settings.mode), 0);
    if (setup == nullptr) return run;
    run.setupCreated = true;

    StopWatch watch;
    if (settings.timeoutSeconds > 0) {
        watch.timed = true;
        watch.deadline = Clock::now() + std::chrono::duration_cast<Clock::duration>(
                                            std::chrono::duration<double>(settings.timeoutSeconds));
    }
    OutputDescriptor output{};
    output.callback = &RecordStatus;
    output.callbackData = reinterpret_cast<intptr_t>(&watch);
    ImportRequest request{};
    request.setupHandle = setup;
    request.output = &output;
    {
        qzgdi::CaptureScope capture(run.recording);
        run.result = ImportFile(0, "", "", inputName.c_str(), &request);
    }
    DestroySetup(setup);
    run.metafile = TakeMetafileBytes(output.picture.metafile);
    run.pictureBegun = HoldsBegunPicture(run.recording);
    run.timedOut = watch.timedOut;
    run.stoppedBySignal = watch.signalled;
    return run;
}

}  // namespace gdfconv
