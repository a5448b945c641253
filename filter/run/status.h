// Status codes, the host's status callback protocol, progress and stop checks.
#pragma once

#include <cstdint>

#include "setup/SetupBlock.h"

// Filter status codes (0 = success).
enum : int32_t {
    kStatusOk = 0,
    kStatusCannotOpen = 7,
    kStatusFontDeclaration = 9,
    kStatusShortData = 14,
    kStatusNoMemory = 27,
    kStatusStopped = 61,
    kStatusNotGdf = -23,
};

int32_t SeverityOf(int32_t status);
int32_t ReportStatus(SetupBlock *setup, int32_t status);
int32_t InvokeCallback(StatusCallback callback, intptr_t callbackData, int32_t kind, int32_t code,
                       int32_t value1, int32_t value2, int32_t severity, int32_t *messageArguments);
void UpdateProgress(DlFile input, SetupBlock *setup);
int32_t CheckStop(SetupBlock *setup);
int32_t FetchLibraryError(SetupBlock *setup);
int32_t MapLibraryError(int32_t code, int32_t operation);
