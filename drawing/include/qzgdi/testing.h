/* Hooks for tests: make the drawing library fail in the ways a real one can.
 * They exist only in test builds (ZARED_TEST_HOOKS); DlTestReset clears them all. */
#ifndef QZGDI_TESTING_H
#define QZGDI_TESTING_H

#include "qzgdi/dl.h"

#ifdef __cplusplus
extern "C" {
#endif

DL_API void DlTestReset(void);
/* What DlGetVersion answers (DL_VERSION by default). */
DL_API void DlTestSetLibraryVersion(int32_t version);
/* The next DlCreateDevice gives null. */
DL_API void DlTestFailNextDeviceCreation(void);
/* DlOpenOutput / DlCloseOutput return this code (0 restores success). */
DL_API void DlTestSetOpenOutputResult(int16_t code);
DL_API void DlTestSetCloseOutputResult(int16_t code);
/* After the skip+1-th later call of the operation named as in the trace
 * ("DlStartOutput", "DlPolyline", ...), leave (code, operationNumber) pending. */
DL_API void DlTestInjectPendingError(const char *operation, int16_t code, int16_t operationNumber, int32_t skip);
/* DlOpenFile with this mode fails (DL_OPEN_CREATE_READWRITE for the attribute file, say); -1 turns it off. */
DL_API void DlTestFailFileOpenMode(int32_t mode);
/* Attaches a device to a capture at once, as opening an output attached to
 * the capture would: for tests of devices that open no output. 0, or -1. */
DL_API int32_t DlTestAttachDevice(DlCapture capture, DrawingDevice device);

#ifdef __cplusplus
}

#include <string>
#include <string_view>

namespace qzgdi::testing {
inline void Reset() { DlTestReset(); }
inline void SetLibraryVersion(int32_t version) { DlTestSetLibraryVersion(version); }
inline void FailNextDeviceCreation() { DlTestFailNextDeviceCreation(); }
inline void SetOpenOutputResult(int16_t code) { DlTestSetOpenOutputResult(code); }
inline void SetCloseOutputResult(int16_t code) { DlTestSetCloseOutputResult(code); }
inline void InjectPendingError(std::string_view operation, int16_t code, int16_t operationNumber, int skip = 0) {
    DlTestInjectPendingError(std::string(operation).c_str(), code, operationNumber, skip);
}
inline void FailFileOpenMode(int32_t mode) { DlTestFailFileOpenMode(mode); }
}  // namespace qzgdi::testing
#endif

#endif
