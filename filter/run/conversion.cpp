// One conversion: the interpreter record, the drawing device, output and
// input, the picture set-up, the order loop and the tear-down in reverse.
#include "run/conversion.h"

#include <cstring>

#include "entry/boundary.h"
#include "gdf/gdf.h"
#include "qzgdi/errors.h"
#include "run/status.h"
#include "zplatform/optutil.h"

namespace zared {

namespace {

constexpr int kOptionBufferSize = 264;
constexpr int kOptionTextOffset = 8;

// The memory block that holds the input when it comes from memory, locked
// while the input is open. `data` is the variable the input descriptor's
// dataRef points at, so it lives as long as the input.
struct InputBlock {
    HGLOBAL handle = nullptr;
    void *data = nullptr;
};

DlFile OpenInput(SetupBlock *setup, InputBlock &block) {
    void *const inputData = setup->optionArea.inputData;
    OutputDescriptor *const output = setup->output;
    if (inputData != nullptr) {
        InputDescriptor descriptor{};
        descriptor.dataRef = setup->request != nullptr ? setup->request->importFlags : 0;
        descriptor.hostData = reinterpret_cast<intptr_t>(inputData);
        return DlOpenFile(setup->inputName, &descriptor, DL_OPEN_READ);
    }
    if (output != nullptr && output->picture.metafile != nullptr && setup->inputName[0] == 0) {
        HGLOBAL handle = output->picture.metafile;
        void *data = GlobalLock(handle);
#if defined(_WIN32)
        // Windows locks any readable address as if it were a fixed block: only
        // a block of the global heap, whose address leads back to the handle,
        // is input.
        if (data != nullptr && GlobalHandle(data) != handle) {
            GlobalUnlock(handle);
            data = nullptr;
        }
#endif
        // A handle that is not a lockable block is input that cannot be opened.
        if (data == nullptr) return nullptr;
        block.handle = handle;
        block.data = data;
        InputDescriptor descriptor{};
        descriptor.dataRef = reinterpret_cast<intptr_t>(&block.data);
        descriptor.dataSize = int32_t(GlobalSize(handle));
        return DlOpenFile(nullptr, &descriptor, DL_OPEN_READ);
    }
    return DlOpenFile(setup->inputName, nullptr, DL_OPEN_READ);
}

// Reports 27 for something thrown; a callback that throws again is not asked
// a second time.
int32_t ReportThrown(SetupBlock *setup) {
    Guarded(int32_t(0), [&] { return ReportStatus(setup, kStatusNoMemory); });
    return kStatusNoMemory;
}

// The order loop and the release of its tables and attribute file. Anything
// thrown inside (out of memory in a library, or an exception out of the
// host's callback) ends the loop as a failure of memory; the tables and the
// file are released first, then 27 is reported.
int32_t RunOrders(GdfContext *context) {
    bool thrown = false;
    try {
        RunOrderLoop(context);
    } catch (...) {
        thrown = true;
    }
    ReleaseInterpreter(context);
    CloseAttributeFile(context);
    return thrown ? ReportThrown(context->setup) : 0;
}

// Steps from the picture header to the end of the picture. Any failure of the
// header, the symbol sets or the prologue has been reported where it was found
// and leaves no picture begun. The result is that of the run itself: 0, 7
// when the attribute file cannot be made (the picture is begun and ended
// empty, and the conversion has failed), 27 when the order loop threw.
int32_t ConvertPicture(GdfContext *context) {
    SetupBlock *const setup = context->setup;
    if (ReadPictureHeader(context) == 0) return 0;
    DlSetFileOptions(context->input, 0, 0);
    if (CollectSymbolSets(context) != 0) return 0;
    if (ReadPrologue(context) != 0) return 0;

    DrawingDevice device = setup->device;
    DlSetPictureOptionB(device, 16);
    DlSetPictureOptionC(device, 16);
    DlSetPictureOptionA(device, 1);
    StartPicture(setup, "GDF PICTURE");
    DlSetPictureFrame(device, context->window);
    DlSetScale(device, 1, 1.0 / context->unitScale);
    SetPictureWindow(setup, context->window);
    FinishPictureHeader(setup);
    DlSelectFont(device, 1);
    SendColorTable(context);
    SendInitialAttributes(context);
    int32_t result = OpenAttributeFile(context);
    if (result == 0) result = RunOrders(context);
    DlEndPicture(device);
    return result;
}

// ConvertPicture with anything thrown outside the order loop taken as a
// failure of memory, so the input, the output and the device are still closed.
int32_t ConvertGuarded(GdfContext *context) {
    try {
        return ConvertPicture(context);
    } catch (...) {
        return ReportThrown(context->setup);
    }
}

// The run from the device to the closed output. What it opens is held in the
// setup block, `context` and `block` as it goes, so that RunConversion can
// close what is left when something is thrown.
int32_t RunOnDevice(SetupBlock *setup, GdfContext *context, InputBlock &block) {
    setup->device = DlCreateDevice(0);
    if (setup->device == nullptr) {
        ReportStatus(setup, kStatusNoMemory);
        return kStatusNoMemory;
    }
    DlSetDeviceNames(setup->device, setup->deviceTexts[0], setup->deviceTexts[1], setup->deviceTexts[2]);
    int32_t result = OpenOutput(setup);
    if (result != 0) return result;
    context->input = OpenInput(setup, block);
    if (context->input == nullptr) {
        result = kStatusCannotOpen;
        ReportStatus(setup, result);
    } else {
        setup->fileSize = MeasureInputSize(context->input);
        setup->progressFrom = setup->progressTo = 0;
        result = ConvertGuarded(context);
        DlCloseFile(context->input);
        context->input = nullptr;
    }
    if (block.handle != nullptr) GlobalUnlock(block.handle);
    block.handle = nullptr;
    const int32_t closeStatus = CloseOutput(setup);
    if (closeStatus != 0 && result == 0) result = closeStatus;
    return result;
}

}  // namespace

int32_t RunConversion(SetupBlock *setup) {
    setup->device = nullptr;
    HGLOBAL contextHandle = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, sizeof(GdfContext));
    GdfContext *context = contextHandle != nullptr ? static_cast<GdfContext *>(GlobalLock(contextHandle)) : nullptr;
    if (context == nullptr) {
        if (contextHandle != nullptr) GlobalFree(contextHandle);
        ReportStatus(setup, kStatusNoMemory);
        return kStatusNoMemory;
    }
    context->setup = setup;

    int32_t result = 0;
    InputBlock block;
    try {
        result = RunOnDevice(setup, context, block);
    } catch (...) {
        // Thrown outside the picture (out of the host's callback, most
        // likely): the input is closed here, the output goes with the device.
        if (context->input != nullptr) DlCloseFile(context->input);
        context->input = nullptr;
        if (block.handle != nullptr) GlobalUnlock(block.handle);
        result = ReportThrown(setup);
    }
    if (setup->device != nullptr) DlDestroyDevice(setup->device);

    GlobalUnlock(contextHandle);
    GlobalFree(contextHandle);
    return result;
}

int32_t OpenOutput(SetupBlock *setup) {
    OutputDescriptor *const output = setup->output;
    if (output != nullptr) {
        // The announcement's answer is not used.
        InvokeCallback(output->callback, output->callbackData, ZARED_CALLBACK_PROGRESS, ZARED_PROGRESS_ANNOUNCE,
                       setup->progressMin, setup->progressMax, ZARED_SEVERITY_ORDINARY, nullptr);
    }
    int32_t result = 0;
    const int16_t code = DlOpenOutput(setup->device, setup->outputName, setup->outputText, 0, setup->optionBlock,
                                      output);
    if (code != 0) {
        result = MapLibraryError(code, DL_OP_OPEN_OUTPUT);
    } else {
        result = FetchLibraryError(setup);
        if (result == 0) {
            DlStartOutput(setup->device, setup->outputName);
            result = FetchLibraryError(setup);
            if (result != 0) DlCloseOutput(setup->device);
        }
    }
    if (result != 0) ReportStatus(setup, result);
    return result;
}

int32_t CloseOutput(SetupBlock *setup) {
    DlFinishOutput(setup->device);
    int32_t result = FetchLibraryError(setup);
    // A stop fetched here is the host's own request: it is not reported back.
    if (result != 0 && result != kStatusStopped) ReportStatus(setup, result);
    const int16_t code = DlCloseOutput(setup->device);
    if (code != 0) {
        result = MapLibraryError(code, DL_OP_CLOSE_OUTPUT);
        ReportStatus(setup, result);
    }
    return result;
}

int32_t StartPicture(SetupBlock *setup, const char *description) {
    DlBeginPicture(setup->device, description);
    const int32_t result = FetchLibraryError(setup);
    if (result != 0) ReportStatus(setup, result);
    return result;
}

int32_t FinishPictureHeader(SetupBlock *setup) {
    DlEndPictureHeader(setup->device);
    const int32_t result = FetchLibraryError(setup);
    if (result != 0) ReportStatus(setup, result);
    return result;
}

void SetPictureWindow(SetupBlock *setup, const double window[4]) {
    DlCoord slots[4];
    for (int i = 0; i < 4; ++i) {
        std::memset(&slots[i], 0, sizeof slots[i]);
        slots[i].real = window[i];
    }
    DlSetWindow(setup->device, slots);
}

int32_t MeasureInputSize(DlFile file) {
    const int32_t position = DlSeekFile(file, 0, 1);
    if (position == -1) return -1;
    const int32_t size = DlSeekFile(file, 0, 2);
    DlSeekFile(file, position, 0);
    return size;
}

UINT MakeTempFileName(const char *prefix, UINT unique, char *name) {
    char directory[MAX_PATH] = {};
    if (HANDLE set = UTGetGlobalOptionSet(); set != nullptr) {
        HANDLE heap = GetProcessHeap();
        if (auto *buffer = static_cast<char *>(HeapAlloc(heap, HEAP_ZERO_MEMORY, kOptionBufferSize))) {
            DWORD size = kOptionBufferSize;
            if (UTGetOption(set, UT_OPTION_TEMP_DIRECTORY, buffer, &size) == 0) {
                // The text may fill the buffer without its NUL: it is cut there.
                const char *text = buffer + kOptionTextOffset;
                const size_t length = strnlen(text, kOptionBufferSize - kOptionTextOffset);
                std::memcpy(directory, text, length);
                directory[length] = 0;
            }
            HeapFree(heap, 0, buffer);
        }
    }
    // Nothing usable from the option utility: the system's temporary directory.
    if (directory[0] == 0) {
        const DWORD length = GetTempPathA(MAX_PATH, directory);
        if (length == 0 || length >= MAX_PATH) directory[0] = 0;
    }
    if (prefix == nullptr || prefix[0] == 0) prefix = "TMP";
    return GetTempFileNameA(directory, prefix, unique, name);
}

int32_t OpenAttributeFile(GdfContext *context) {
    const UINT made = MakeTempFileName("", 0, context->attrFileName);
    context->attrFile = DlOpenFile(context->attrFileName, nullptr, DL_OPEN_CREATE_READWRITE);
    if (context->attrFile == nullptr) {
        // The name was made as an empty file: do not leave it behind.
        if (made != 0) DlOpenFile(context->attrFileName, nullptr, DL_OPEN_DELETE);
        ReportStatus(context->setup, kStatusCannotOpen);
        return kStatusCannotOpen;
    }
    return 0;
}

void CloseAttributeFile(GdfContext *context) {
    DlCloseFile(context->attrFile);
    context->attrFile = nullptr;
    DlOpenFile(context->attrFileName, nullptr, DL_OPEN_DELETE);
}

}  // namespace zared
