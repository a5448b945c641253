// Status codes, the status callback protocol, progress and the stop check
// made between orders.
#include "run/status.h"

#include <cstdint>

#include "qzgdi/errors.h"
#include "zcommon/status_table.h"

namespace zared {

namespace {

constexpr int32_t kMessageArgumentWords = ZARED_MESSAGE_ARGUMENT_WORDS;

OutputDescriptor *OutputOf(const SetupBlock *setup) { return setup != nullptr ? setup->output : nullptr; }

}  // namespace

int32_t SeverityOf(int32_t status) { return zcommon::SeverityOf(status); }

int32_t ReportStatus(SetupBlock *setup, int32_t status) {
    const int32_t severity = SeverityOf(status);
    OutputDescriptor *output = OutputOf(setup);
    if (output == nullptr || output->callback == nullptr) return 0;
    int32_t messageArguments[kMessageArgumentWords] = {};
    const int32_t answer = InvokeCallback(output->callback, output->callbackData, ZARED_CALLBACK_REPORT, status, 0, 0,
                                          severity, messageArguments);
    return answer != 0 ? kStatusStopped : 0;
}

int32_t InvokeCallback(StatusCallback callback, intptr_t callbackData, int32_t kind, int32_t code,
                       int32_t value1, int32_t value2, int32_t severity, int32_t *messageArguments) {
    if (callback == nullptr) return 0;
    int32_t answer = callback(callbackData, kind, code, value1, value2, severity, messageArguments);
    if (answer != 0 && kind == ZARED_CALLBACK_PROGRESS && code == ZARED_PROGRESS_STEP) {
        // A progress call answered non-zero asks to stop: the host confirms.
        int32_t confirmArguments[kMessageArgumentWords] = {};
        answer = callback(callbackData, ZARED_CALLBACK_CONFIRM_STOP, kStatusStopped, 0, 0, 0, confirmArguments);
    }
    return answer;
}

void UpdateProgress(DlFile input, SetupBlock *setup) {
    if (setup == nullptr) return;
    const int64_t position = DlSeekFile(input, 0, 1);
    // Most orders leave the percentage as it was: it is divided out again
    // only when the position leaves the stretch of positions that give it.
    if (position >= setup->progressFrom && position < setup->progressTo) return;
    const int64_t size = setup->fileSize;
    // An unknown size (-1), an empty input or a failed position query gives 0;
    // the product is formed in 64 bits so large files do not overflow.
    if (size <= 0 || position <= 0) {
        setup->progressPercent = 0;
        setup->progressFrom = setup->progressTo = 0;
        return;
    }
    const int64_t percent = position * 100 / size;
    setup->progressPercent = int32_t(percent);
    // P gives this percentage while percent x size <= 100 x P < (percent + 1) x size.
    setup->progressFrom = (percent * size + 99) / 100;
    setup->progressTo = ((percent + 1) * size + 99) / 100;
}

int32_t CheckStop(SetupBlock *setup) {
    OutputDescriptor *output = OutputOf(setup);
    if (output != nullptr && output->callback != nullptr) {
        const int32_t answer = InvokeCallback(output->callback, output->callbackData, ZARED_CALLBACK_PROGRESS, ZARED_PROGRESS_STEP,
                                              setup->progressPercent, 0, 0, nullptr);
        if (answer != 0) return kStatusStopped;
    }
    const int32_t status = FetchLibraryError(setup);
    if (status != 0) DlAbortOutput(setup->device);
    return status;
}

int32_t FetchLibraryError(SetupBlock *setup) {
    if (setup == nullptr) return 0;
    int32_t pending = 0;
    int16_t pair[2] = {0, 0};
    DlGetError(setup->device, 1, &pending, pair);
    if (pending == 0) return 0;
    return MapLibraryError(pair[0], pair[1]);
}

int32_t MapLibraryError(int32_t code, int32_t operation) {
    // Negative codes fall under "any other" once read as unsigned.
    switch (uint32_t(code)) {
    case 0:
    case 76:
        return 0;
    case 20:
        return ZARED_STATUS_OUTPUT_UNAVAILABLE;
    case 21:
    case 22:
    case 23:
    case 24:
    case 25:
    case 26:
        return ZARED_STATUS_OUTPUT_FAILED;
    case 161:
    case 162:
    case 163:
    case 164:
    case 165:
    case 166:
        return ZARED_STATUS_DEVICE_FAILED;
    case 168:
        return ZARED_STATUS_OUTPUT_REFUSED;
    case DL_ERROR_NO_MEMORY:
        return kStatusNoMemory;
    case 301:
        return ZARED_STATUS_NO_ROOM;
    case 302:
        return operation == DL_OP_DECLARE_FONTS ? kStatusFontDeclaration : kStatusShortData;
    case 303:
        return ZARED_STATUS_CANNOT_RECORD;
    case 304:
    case 305:
        return ZARED_STATUS_REFUSED_OPERATION;
    case 901:
        return kStatusStopped;
    default:
        return ZARED_STATUS_LIBRARY_FAILED;
    }
}

}  // namespace zared
