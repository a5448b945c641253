/*
 * Runs the import filter on a GDF picture, from a file's name or from bytes in memory, and gathers
 * what it produces into an ImportedPicture. ImportGdfFile and ImportGdfBytes both end in Import,
 * which gets a setup block, attaches a Capture to the output descriptor, calls ImportFile and then
 * reads the records and the metafile back. During that call RecordStatus passes the filter's
 * status calls to the capture and to the caller's own functions. A SetupTemplate holds one setup's
 * bytes, so that later imports can copy them. ReportsOf works afterwards on the records alone.
 */
#include "zhost/import.h"

#include <algorithm>
#include <cstring>
#include <variant>

#include "setup/SetupBlock.h"
#include "zared/zared.h"
#include "zared/zared_status.h"
#include "zplatform/win32.h"

namespace zhost {
namespace {

struct CallbackData {
    qzgdi::Capture *capture;
    const ImportSettings *settings;
};

// The value returned goes back to the filter: the caller's `answer`, or 0 when none is set.
// `callbackData` points at a local of Import, so it holds good only until that function returns.
int32_t ZARED_CALL RecordStatus(intptr_t callbackData, int32_t kind, int32_t code, int32_t value1, int32_t value2,
                                int32_t severity, int32_t * /*messageArguments*/) {
    const auto *data = reinterpret_cast<const CallbackData *>(callbackData);
    data->capture->Status(kind, code, value1, value2, severity);
    if (kind == ZARED_CALLBACK_PROGRESS && code == ZARED_PROGRESS_STEP && data->settings->progress)
        data->settings->progress(value1);
    return data->settings->answer ? data->settings->answer(kind, code) : 0;
}

std::vector<uint8_t> TakeMetafileBytes(void *picture) {
    std::vector<uint8_t> bytes;
    if (picture == nullptr) return bytes;
    auto *const metafile = static_cast<HENHMETAFILE>(picture);
    const UINT size = GetEnhMetaFileBits(metafile, 0, nullptr);
    if (size > 0) {
        bytes.resize(size);
        // A copy of another size than announced is dropped, so the result is the whole metafile or
        // empty.
        if (GetEnhMetaFileBits(metafile, size, bytes.data()) != size) bytes.clear();
    }
    DeleteEnhMetaFile(metafile);  // the host owns the metafile it was handed
    return bytes;
}

const char *OrNull(const std::optional<std::string> &text) { return text ? text->c_str() : nullptr; }

// The colours the setup took from its profile, when the profile says to use
// them. The host library is built with the filter and reads its setup block.
std::vector<qzgdi::style::Color> ColorTableOf(void *setup) {
    std::vector<qzgdi::style::Color> table;
    const auto *block = static_cast<const zared::SetupBlock *>(GlobalLock(setup));
    if (block == nullptr) return table;
    // Clamped to the table's size: a negative count reads no rows, and one too large stays inside
    // `colors`.
    const int32_t used = std::clamp(block->colorsUsed, 0, int32_t(zared::kMaxColors));
    for (int32_t i = 0; i < used; ++i) table.push_back({block->colors[i][0], block->colors[i][1], block->colors[i][2]});
    GlobalUnlock(setup);
    return table;
}

// `inputBlock`: the memory block holding the input, or null for a file.
ImportedPicture Import(const std::string &inputName, HGLOBAL inputBlock, const ImportSettings &settings) {
    ImportedPicture picture;
    void *setup = settings.setup ? settings.setup->Copy()
                                 : CreateSetup(nullptr, OrNull(settings.profile), OrNull(settings.mode), 0);
    // Without a setup the filter is not run: `setupCreated` stays false and `capture` null.
    if (setup == nullptr) return picture;
    picture.setupCreated = true;
    picture.colorTable = ColorTableOf(setup);

    picture.capture = std::make_unique<qzgdi::Capture>();
    CallbackData data{picture.capture.get(), &settings};
    OutputDescriptor output{};
    output.callback = &RecordStatus;
    output.callbackData = reinterpret_cast<intptr_t>(&data);
    output.picture.metafile = inputBlock;
    picture.capture->Attach(output, settings.wantMetafile ? 0 : DL_CAPTURE_NO_METAFILE);
    ImportRequest request{};
    request.setupHandle = setup;
    request.output = &output;
    picture.result = ImportFile(0, "", "", inputName.c_str(), &request);
    DestroySetup(setup);

    picture.records = picture.capture->Records();
    // The field that took the input in also brings the metafile out. An unchanged handle is still
    // the input's memory, which ImportGdfBytes frees, so it must not be deleted as a metafile.
    if (output.picture.metafile != inputBlock) picture.metafile = TakeMetafileBytes(output.picture.metafile);
    for (auto at = picture.records.begin(); at != picture.records.end() && !picture.pictureBegun; ++at)
        picture.pictureBegun = at.index() == qzgdi::RecordIndex<qzgdi::rec::BeginPicture>();
    return picture;
}

}  // namespace

// Keeps a copy of the setup's bytes and destroys the setup itself. When it cannot be made or
// locked the template stays empty; Copy then returns null, and Import gives up as it does without
// a setup.
std::shared_ptr<const SetupTemplate> SetupTemplate::Make(const std::optional<std::string> &profile,
                                                         const std::optional<std::string> &mode) {
    auto made = std::make_shared<SetupTemplate>();
    void *setup = CreateSetup(nullptr, OrNull(profile), OrNull(mode), 0);
    if (setup == nullptr) return made;
    if (const void *block = GlobalLock(setup)) {
        const auto *bytes = static_cast<const uint8_t *>(block);
        made->block_.assign(bytes, bytes + GlobalSize(setup));
        GlobalUnlock(setup);
    }
    DestroySetup(setup);
    return made;
}

// Each successful call gives a fresh block that the caller owns; Import hands it to DestroySetup.
void *SetupTemplate::Copy() const {
    if (block_.empty()) return nullptr;
    HGLOBAL copy = GlobalAlloc(GHND, block_.size());
    if (copy == nullptr) return nullptr;
    void *bytes = GlobalLock(copy);
    if (bytes == nullptr) {
        GlobalFree(copy);
        return nullptr;
    }
    std::memcpy(bytes, block_.data(), block_.size());
    GlobalUnlock(copy);
    return copy;
}

ImportedPicture ImportGdfFile(const std::string &inputName, const ImportSettings &settings) {
    return Import(inputName, nullptr, settings);
}

ImportedPicture ImportGdfBytes(std::span<const uint8_t> gdf, const ImportSettings &settings) {
    // Empty input still gets one byte, since a movable block of size 0 has no memory to lock.
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, gdf.empty() ? 1 : gdf.size());
    if (block == nullptr) {
        ImportedPicture none;
        // The setup is not at fault here, so the result's no-memory status tells the reason;
        // `capture` stays null.
        none.setupCreated = true;
        none.result = ZARED_STATUS_NO_MEMORY;
        return none;
    }
    if (void *bytes = GlobalLock(block)) {
        if (!gdf.empty()) std::memcpy(bytes, gdf.data(), gdf.size());
        GlobalUnlock(block);
    }
    ImportedPicture picture = Import("", block, settings);
    GlobalFree(block);
    return picture;
}

// Both flags stay set once raised, so a report tells whether a BeginPicture and a CloseOutput came
// before it: reports before, between and after the two give false/false, true/false and true/true.
std::vector<ReportedStatus> ReportsOf(qzgdi::RecordSpan records) {
    std::vector<ReportedStatus> reports;
    bool inPicture = false, closed = false;
    for (auto at = records.begin(); at != records.end(); ++at) {
        const size_t kind = at.index();
        if (kind == qzgdi::RecordIndex<qzgdi::rec::BeginPicture>()) inPicture = true;
        if (kind == qzgdi::RecordIndex<qzgdi::rec::Bare>())
            closed = closed || std::get<qzgdi::rec::Bare>(*at).which == qzgdi::Marker::CloseOutput;
        if (kind != qzgdi::RecordIndex<qzgdi::rec::Status>()) continue;  // only the status calls are read
        const auto status = std::get<qzgdi::rec::Status>(*at);
        if (status.kind == ZARED_CALLBACK_REPORT) reports.push_back({status.code, inPicture, closed});
    }
    return reports;
}

}  // namespace zhost
