// The graphics-filter entry points: each import wraps one ImportFile call in
// a host option block, a fresh setup block and the status display, and hands
// the picture to the host.
#include <cstdlib>
#include <cstring>

#include "entry/entry.h"
#include "entry/module.h"
#include "entry/version.h"
#include "setup/SetupBlock.h"
#include "zared/zared.h"

namespace zared {

namespace {

// Result codes of the import entry points.
constexpr int16_t kResultNoSetup = 5315;    // no option block or no setup block
constexpr int16_t kResultRefused = 5355;    // the option block's option 4 is set

// Option codes of host option blocks.
enum : int32_t {
    kOptionRefuseImport = 4,
    kOptionStatusDisplay = 26,
    kOptionFilterInfo = 40,
    kOptionWriteRecord = 42,
    kOptionReadRecord = 43,
};
constexpr int32_t kEscapeInputData = 81;
constexpr int16_t kPreferencesKind = 2;

// Inches across the larger side of a picture that came without a resolution;
// the embedded form gets a fixed resolution instead.
constexpr int64_t kAssumedInches = 5;
constexpr int32_t kEmbeddedUnitsPerInch = 1440;

enum class ImportKind { Host, Embedded };

struct ImportCall {
    ImportKind kind;
    intptr_t hostContext;
    const HostFileRecord *fileRecord;
    PictureResult *picture;
    void *optionBlock;
    int32_t importFlags;
    void *inputData;
    const char *outputName;
};

// Moves the filter's option record between the setup block and an option
// block (code 43 into the setup block, code 42 out of it).
void ExchangeOptionRecord(void *setup, void *optionBlock, int32_t code) {
    auto *block = static_cast<SetupBlock *>(GlobalLock(setup));
    if (block == nullptr) return;
    if (code == kOptionReadRecord) {
        DlOptionRequest(optionBlock, code, kOptionRecordSize, nullptr, &block->optionArea, 0);
    } else {
        DlOptionRequest(optionBlock, code, kOptionRecordSize, &block->optionArea, nullptr, 0);
    }
    GlobalUnlock(setup);
}

void LoadTitle(char (&title)[kTextField]) {
    title[0] = 0;
    if (LoadStringA(ModuleInstance(), kStringImportTitle, title, kTextField) <= 0) title[0] = 0;
}

// The conversion between the option record's way in and its way out.
int16_t ConvertWithSetup(const ImportCall &call, void *optionBlock, void *setup) {
    ExchangeOptionRecord(setup, optionBlock, kOptionReadRecord);
    if (call.kind == ImportKind::Host && call.inputData != nullptr) {
        EscapeSetup(setup, kEscapeInputData, 4, call.inputData, nullptr, 0);
    }

    // The host's name, kept within its field whatever the host left there.
    char fileName[kTextField];
    CopyText(fileName, call.fileRecord->fileName);
    void *dataHandle = nullptr;
    if (call.kind == ImportKind::Host && fileName[0] == 0) dataHandle = call.fileRecord->dataHandle;

    OutputDescriptor output{};
    output.callback = &DlDefaultCallback;
    output.hostContext = call.hostContext;
    output.picture.metafile = dataHandle;
    ImportRequest request{};
    request.setupHandle = setup;
    request.optionBlock = optionBlock;
    request.deviceTexts[0] = request.deviceTexts[1] = request.deviceTexts[2] = "";
    request.output = &output;
    request.importFlags = call.kind == ImportKind::Host ? call.importFlags : 0;

    int32_t statusOption = 0;
    DlOptionRequest(optionBlock, kOptionStatusDisplay, sizeof statusOption, nullptr, &statusOption, 0);
    char title[kTextField];
    LoadTitle(title);
    output.callbackData =
        DlBeginImportStatus(GetActiveWindow(), title, fileName, 0, KRVGetFilterVersion(), statusOption);

    // Failures reach the status display through the callback; the result
    // comes from there.
    const char *outputName = call.kind == ImportKind::Embedded && call.outputName != nullptr ? call.outputName : "";
    ImportFile(0, "", outputName, fileName, &request);

    ExchangeOptionRecord(setup, optionBlock, kOptionWriteRecord);

    // The host's data block is no picture: when no picture replaced it, the
    // host gets none.
    if (dataHandle != nullptr && output.picture.metafile == dataHandle) output.picture.metafile = nullptr;
    *call.picture = output.picture;
    if (call.picture->unitsPerInch == 0) {
        call.picture->unitsPerInch =
            call.kind == ImportKind::Embedded ? kEmbeddedUnitsPerInch : UnitsPerInchFromBox(*call.picture);
    }

    const int16_t result = DlEndImportStatus(output.callbackData);
    if (result != 0) DiscardPicture(call.picture);
    return result;
}

int16_t RunImport(const ImportCall &call) {
    if (call.fileRecord == nullptr || call.picture == nullptr) return kResultNoSetup;
    void *optionBlock = call.optionBlock;
    void *ownBlock = nullptr;
    if (optionBlock == nullptr && call.kind == ImportKind::Host) {
        optionBlock = ownBlock = DlCreateOptionBlock(0, 0, 0, 0);
    }

    int16_t result = 0;
    void *setup = nullptr;
    if (optionBlock == nullptr) {
        result = kResultNoSetup;
    } else {
        int16_t refused = 0;
        DlOptionRequest(optionBlock, kOptionRefuseImport, sizeof refused, nullptr, &refused, 0);
        if (refused != 0) {
            result = kResultRefused;
        } else if ((setup = CreateSetup(ModuleInstance(), nullptr, nullptr, 0)) == nullptr) {
            result = kResultNoSetup;
        } else {
            result = ConvertWithSetup(call, optionBlock, setup);
        }
    }

    if (setup != nullptr) DestroySetup(setup);
    if (ownBlock != nullptr) GlobalFree(ownBlock);
    return result;
}

}  // namespace

int32_t UnitsPerInchFromBox(const PictureResult &picture) {
    const int64_t width = std::llabs(int64_t(picture.left) - picture.right);
    const int64_t height = std::llabs(int64_t(picture.top) - picture.bottom);
    return int32_t((width > height ? width : height) / kAssumedInches);
}

void DiscardPicture(PictureResult *picture) {
    if (picture->metafile == nullptr) return;
    if (GetObjectType(picture->metafile) == OBJ_ENHMETAFILE) {
        DeleteEnhMetaFile(static_cast<HENHMETAFILE>(picture->metafile));
    } else {
        DeleteMetaFile(static_cast<HMETAFILE>(picture->metafile));
    }
    picture->metafile = nullptr;
}

}  // namespace zared

using namespace zared;

ZARED_API int16_t ZARED_CALL GetFilterInfo(intptr_t, intptr_t, void **optionBlockOut, intptr_t) {
    if (optionBlockOut == nullptr) return 0;
    void *block = DlCreateOptionBlock(0, 0, 0, 0);
    *optionBlockOut = block;
    if (block == nullptr) return 0;

    void *setup = CreateSetup(ModuleInstance(), nullptr, nullptr, 0);
    if (setup != nullptr) {
        // The new block receives the all-zero record of a fresh setup block.
        ExchangeOptionRecord(setup, block, kOptionWriteRecord);
        DestroySetup(setup);
        uint8_t on = 255;
        EscapeSetup(block, kOptionFilterInfo, 1, &on, nullptr, 0);
    }
    return 2;
}

ZARED_API void ZARED_CALL GetFilterPref(intptr_t, void *hostWindow, void *optionBlock, intptr_t) {
    if (optionBlock == nullptr) return;
    void *setup = CreateSetup(ModuleInstance(), nullptr, nullptr, 0);
    if (setup == nullptr) return;
    char title[kTextField];
    LoadTitle(title);
    DlShowPreferences(optionBlock, setup, hostWindow, &EditSetup, kPreferencesKind, title);
    DestroySetup(setup);
}

ZARED_API int16_t ZARED_CALL ImportGR(intptr_t hostContext, HostFileRecord *fileRecord, PictureResult *picture,
                                      void *optionBlock) {
    return ImportCB(hostContext, fileRecord, picture, optionBlock, 0, nullptr);
}

ZARED_API int16_t ZARED_CALL ImportCB(intptr_t hostContext, HostFileRecord *fileRecord, PictureResult *picture,
                                      void *optionBlock, int32_t importFlags, void *inputData) {
    return RunImport({ImportKind::Host, hostContext, fileRecord, picture, optionBlock, importFlags, inputData,
                      nullptr});
}

ZARED_API int32_t ZARED_CALL ImportEmbeddedGR(intptr_t hostContext, HostFileRecord *fileRecord,
                                              PictureResult *picture, void *optionBlock, int32_t,
                                              const char *outputName) {
    return RunImport({ImportKind::Embedded, hostContext, fileRecord, picture, optionBlock, 0, nullptr, outputName});
}

ZARED_API int32_t ZARED_CALL KRVGetFilterVersion(void) { return kFilterVersion; }
