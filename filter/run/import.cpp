// ImportFile: the one place where a conversion happens.
#include "entry/boundary.h"
#include "run/conversion.h"
#include "run/status.h"
#include "zared/zared.h"

namespace zared {
namespace {

int32_t Import(const char *outputText, const char *outputName, const char *inputName, ImportRequest *request) {
    // Without a request, with a handle that is not a setup block, or with a
    // setup block that another operation holds (a conversion in progress,
    // from its own callback or on another thread), there is no record to run
    // in and no callback to report to.
    if (request == nullptr) return kStatusNoMemory;
    ClaimedSetup claim;
    if (ClaimSetup(request->setupHandle, &claim) != 0) return kStatusNoMemory;
    SetupBlock *setup = claim.block;

    setup->device = nullptr;
    setup->progressPercent = 0;
    setup->progressFrom = setup->progressTo = 0;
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

    const int32_t result = Guarded(kStatusNoMemory, [&] { return RunConversion(setup); });
    ReleaseSetup(&claim);
    return result;
}

}  // namespace

}  // namespace zared

using namespace zared;

extern "C" ZARED_API int32_t ZARED_CALL ImportFile(int32_t /*reserved*/, const char *outputText,
                                                   const char *outputName, const char *inputName,
                                                   ImportRequest *request) {
    return Guarded(kStatusNoMemory, [&] { return Import(outputText, outputName, inputName, request); });
}
