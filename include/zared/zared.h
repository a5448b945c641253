/* The GDF import filter: the functions a host calls. */
#ifndef ZARED_H
#define ZARED_H

#include "zared_records.h"
#include "zared_status.h"

#if defined(_WIN32)
#if defined(ZARED_BUILDING_FILTER)
/* The module-definition file (filter/entry/zared32.def) names the exports
 * and their ordinals. */
#define ZARED_API
#else
#define ZARED_API __declspec(dllimport)
#endif
#else
#define ZARED_API __attribute__((visibility("default")))
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* Graphics-filter family. */
ZARED_API int16_t ZARED_CALL GetFilterInfo(intptr_t unused1, intptr_t unused2, void **optionBlockOut,
                                           intptr_t unused4);
ZARED_API void ZARED_CALL GetFilterPref(intptr_t unused1, void *hostWindow, void *optionBlock,
                                        intptr_t unused4);
ZARED_API int16_t ZARED_CALL ImportGR(intptr_t hostContext, HostFileRecord *fileRecord,
                                      PictureResult *picture, void *optionBlock);
ZARED_API int32_t ZARED_CALL ImportEmbeddedGR(intptr_t hostContext, HostFileRecord *fileRecord,
                                              PictureResult *picture, void *optionBlock,
                                              int32_t size, const char *outputName);
ZARED_API int16_t ZARED_CALL ImportCB(intptr_t hostContext, HostFileRecord *fileRecord,
                                      PictureResult *picture, void *optionBlock,
                                      int32_t importFlags, void *inputData);

/* Setup-and-import family. Setup handles are global memory handles.
 *
 * A setup handle is taken for one only when its block is large enough for a
 * setup block and starts with the setup block's mark; any other handle is
 * refused: ImportFile returns 27 without calling back, DestroySetup returns
 * -7 and frees nothing, EscapeSetup treats the handle as a host option block
 * (which the drawing library checks in turn).
 *
 * A setup is busy while an operation runs on it: ImportFile for the whole
 * conversion, EscapeSetup and DestroySetup for their call. On a busy setup,
 * whether called from the conversion's own status callback or from another
 * thread, ImportFile returns 27, DestroySetup, EscapeSetup and EditSetup
 * return -7, and nothing is done. Different setups may be used at the same
 * time, on different threads or from within a callback.
 *
 * From the status callback a host may:
 *   - answer (0 to go on; nonzero to a progress call to ask for a stop, which
 *     the filter then asks it to confirm);
 *   - create, use and destroy other setups, including a whole ImportFile on
 *     another setup.
 * It may not, until ImportFile returns:
 *   - destroy, edit, escape on or import with the setup in conversion (these
 *     are refused, as above);
 *   - free, move or change the blocks and records it handed over: the
 *     ImportRequest, its OutputDescriptor, the option block, the texts, the
 *     input memory block and any host input data. On this platform the
 *     filter's own layer keeps the input memory block locked and refuses to
 *     free or reallocate a locked block (GlobalFree returns the handle, as on
 *     any failure); with the Windows kernel the block would be freed, so
 *     there it is the host's duty not to;
 *   - throw an exception through the filter (from C++): it is caught at the
 *     filter's edge, the conversion ends as out of memory (27), and nothing
 *     crosses the C interface; but the host's own state is its own affair. */
ZARED_API void *ZARED_CALL CreateSetup(void *instance, const char *profileName,
                                       const char *modeName, int32_t reserved);
ZARED_API int32_t ZARED_CALL EditSetup(intptr_t unused1, intptr_t unused2, intptr_t unused3);
ZARED_API int32_t ZARED_CALL DestroySetup(void *setupHandle);
ZARED_API int32_t ZARED_CALL EscapeSetup(void *handle, int32_t code, int32_t size, void *data,
                                         void *out, int32_t reserved);
ZARED_API int32_t ZARED_CALL ImportFile(int32_t reserved, const char *outputText,
                                        const char *outputName, const char *inputName,
                                        ImportRequest *request);
ZARED_API int32_t ZARED_CALL KRVGetFilterVersion(void);

#ifdef __cplusplus
}
#endif

#endif
