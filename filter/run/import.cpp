// ImportFile: the one place where a conversion happens.
#include "run/conversion.h"
#include "run/status.h"
#include "zared/zared.h"

namespace zared {

}  // namespace zared

using namespace zared;

extern "C" ZARED_API int32_t ZARED_CALL ImportFile(int32_t /*reserved*/, const char *outputText,
                                                   const char *outputName, const char *inputName,
                                                   ImportRequest *request) {
    // Without a request, or with a handle that is not a lockable setup block,
    // there is no record to run in and no callback to report to.
    if (request == nullptr || request->setupHandle == nullptr) return kStatusNoMemory;
    HGLOBAL handle = request->setupHandle;
    if (GlobalSize(handle) < sizeof(SetupBlock)) return kStatusNoMemory;
    auto *setup = static_cast<SetupBlock *>(GlobalLock(handle));
    if (setup == nullptr) return kStatusNoMemory;

    setup->device = nullptr;
    setup->progressPercent = 0;
    setup->output = request->output;
    setup->optionBlock = request->optionBlock;
    setup->request = request;
    for (int i = 0; i < 3; ++i) {
        if (request->deviceTexts[i] != nullptr) CopyText(setup->deviceTexts[i], request->deviceTexts[i]);
    }
    setup->progressMin = 0;
    setup->progressMax = 100;
    CopyText(setup->outputText, outputText);
    CopyText(setup->outputName, outputName);
    CopyText(setup->inputName, inputName);

    const int32_t result = RunConversion(setup);
    GlobalUnlock(handle);
    return result;
}
