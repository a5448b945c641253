#include "filter_run.h"

#include <variant>

#include "zplayers/capture.h"
#include "zared/zared.h"
#include "zplatform/win32.h"

namespace gdfconv {
namespace {

// The converter's status callback: every call goes into the capture, so that
// the trace shows it among the drawing calls, and is answered with 0 (go on).
int32_t ZARED_CALL RecordStatus(intptr_t callbackData, int32_t kind, int32_t code, int32_t value1,
                                int32_t value2, int32_t severity, int32_t * /*messageArguments*/) {
    reinterpret_cast<qzgdi::Capture *>(callbackData)->Status(kind, code, value1, value2, severity);
    return 0;
}

std::vector<uint8_t> TakeMetafileBytes(void *picture) {
    std::vector<uint8_t> bytes;
    if (picture == nullptr) return bytes;
    auto *const metafile = static_cast<HENHMETAFILE>(picture);
    const UINT size = GetEnhMetaFileBits(metafile, 0, nullptr);
    if (size > 0) {
        bytes.resize(size);
        if (GetEnhMetaFileBits(metafile, size, bytes.data()) != size) bytes.clear();
    }
    DeleteEnhMetaFile(metafile); // the host owns the metafile it was handed
    return bytes;
}

bool HoldsBegunPicture(qzgdi::RecordSpan recording) {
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

    run.capture = std::make_unique<qzgdi::Capture>();
    OutputDescriptor output{};
    output.callback = &RecordStatus;
    output.callbackData = reinterpret_cast<intptr_t>(run.capture.get());
    // The metafile is made only when it is the output asked for.
    run.capture->Attach(output, settings.wantMetafile ? 0 : DL_CAPTURE_NO_METAFILE);
    ImportRequest request{};
    request.setupHandle = setup;
    request.output = &output;
    run.result = ImportFile(0, "", "", inputName.c_str(), &request);
    DestroySetup(setup);
    run.recording = run.capture->Records();
    run.metafile = TakeMetafileBytes(output.picture.metafile);
    run.pictureBegun = HoldsBegunPicture(run.recording);
    return run;
}

}  // namespace gdfconv
