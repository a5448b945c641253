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

/* Setup-and-import family. Setup handles are global memory handles. */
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
