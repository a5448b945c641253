// Hooks for tests: make the drawing library fail in the ways a real one can.
// Reset() clears them all.
#pragma once

#include <cstdint>
#include <string_view>

#include "qzgdi/dl.h"

namespace qzgdi::testing {

DL_API void Reset();
// What DlGetVersion answers (DL_VERSION by default).
DL_API void SetLibraryVersion(int32_t version);
// The next DlCreateDevice gives null.
DL_API void FailNextDeviceCreation();
// DlOpenOutput / DlCloseOutput return this code (0 restores success).
DL_API void SetOpenOutputResult(int16_t code);
DL_API void SetCloseOutputResult(int16_t code);
// After the `skip`+1-th later call of the operation named as in the trace
// ("DlStartOutput", "DlPolyline", ...), leave (code, operationNumber) pending.
DL_API void InjectPendingError(std::string_view operation, int16_t code, int16_t operationNumber, int skip = 0);
// DlOpenFile with this mode fails (e.g. DL_OPEN_CREATE_READWRITE for the attribute file); -1 turns it off.
DL_API void FailFileOpenMode(int32_t mode);

}  // namespace qzgdi::testing
