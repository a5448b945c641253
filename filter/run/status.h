// Status codes, the host's status callback protocol, progress and stop checks.
#pragma once

#include <cstdint>

#include "setup/SetupBlock.h"
#include "zared/zared_status.h"

namespace zared {

// The filter's names for the statuses of the host protocol it returns most.
inline constexpr int32_t kStatusOk = ZARED_STATUS_OK;
inline constexpr int32_t kStatusCannotOpen = ZARED_STATUS_CANNOT_OPEN;
inline constexpr int32_t kStatusFontDeclaration = ZARED_STATUS_FONT_DECLARATION;
inline constexpr int32_t kStatusShortData = ZARED_STATUS_SHORT_DATA;
inline constexpr int32_t kStatusNoMemory = ZARED_STATUS_NO_MEMORY;
inline constexpr int32_t kStatusStopped = ZARED_STATUS_STOPPED;
inline constexpr int32_t kStatusNotGdf = ZARED_STATUS_NOT_GDF;

int32_t SeverityOf(int32_t status);
int32_t ReportStatus(SetupBlock *setup, int32_t status);
int32_t InvokeCallback(StatusCallback callback, intptr_t callbackData, int32_t kind, int32_t code,
                       int32_t value1, int32_t value2, int32_t severity, int32_t *messageArguments);
void UpdateProgress(DlFile input, SetupBlock *setup);
int32_t CheckStop(SetupBlock *setup);
int32_t FetchLibraryError(SetupBlock *setup);
int32_t MapLibraryError(int32_t code, int32_t operation);

}  // namespace zared
