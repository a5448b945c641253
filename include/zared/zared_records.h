/* Records exchanged between a host, the GDF import filter and its drawing
 * library. The byte layouts are exact on 32-bit builds; on 64-bit builds the
 * pointer and handle fields widen to pointer size. */
#ifndef ZARED_RECORDS_H
#define ZARED_RECORDS_H

#include <stddef.h>
#include <stdint.h>

#if defined(_WIN32)
#define ZARED_CALL __stdcall
#else
#define ZARED_CALL
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* Status callback of a host: seven 32-bit arguments, a signed 32-bit answer.
 * `callbackData` is the OutputDescriptor's; `kind`, `code` and `severity`
 * are those of zared_status.h: a progress call (kind 0; code -1 announces the
 * range value1..value2 once, code 0 gives the percentage in value1 after
 * every order, and a nonzero answer asks to stop), the confirmation of a stop
 * (kind 2, code 61: nonzero stops), or a report of a problem (kind 3; the
 * answer is not used). messageArguments is null or the address of ten 32-bit
 * words. It is called on the thread that called ImportFile, between orders. */
typedef int32_t(ZARED_CALL *StatusCallback)(intptr_t callbackData, int32_t kind, int32_t code,
                                             int32_t value1, int32_t value2, int32_t severity,
                                             int32_t *messageArguments);

/* The host's six-word picture record, filled when a conversion ends. Before
 * an import from memory the host puts its input block in `metafile`. */
typedef struct PictureResult {
    void *metafile; /* enhanced metafile handle made by the drawing library; the host's to delete */
    int32_t left;
    int32_t top;
    int32_t right;
    int32_t bottom;
    int32_t unitsPerInch; /* the box is 5 inches across; 0 for a picture of no size (zared.h) */
} PictureResult;

/* Status callback and resulting picture of one conversion. The host owns it;
 * it must stay valid until ImportFile returns. A capture of the drawing
 * library (qzgdi/dl.h) may be attached to it to receive the drawing calls. */
typedef struct OutputDescriptor {
    uint16_t flags;
    intptr_t callbackData;
    StatusCallback callback;
    int32_t reserved1;
    int32_t reserved2;
    intptr_t hostContext;
    PictureResult picture;
    int32_t reserved3;
    int32_t reserved4;
} OutputDescriptor;

/* What the caller of ImportFile fills: its setup (CreateSetup), a host option
 * block or null, three texts for the drawing library's device names (null:
 * empty), the output, and flags (5: the input is host data, DlHostData,
 * reached through the setup's option record). */
typedef struct ImportRequest {
    uint16_t reserved;
    void *setupHandle;
    void *optionBlock;
    const char *deviceTexts[3];
    OutputDescriptor *output;
    int32_t importFlags;
} ImportRequest;

/* Input that is not a plain file: a memory block or host data. */
typedef struct InputDescriptor {
    intptr_t dataRef;  /* memory form: address of a pointer to the data; host form: importFlags */
    int32_t dataSize;  /* memory form: size of the block in bytes */
    uint8_t reserved1[8];
    intptr_t hostData; /* host form: address of a DlHostData record */
    int32_t reserved2;
} InputDescriptor;

/* Host data as the drawing library reads it: the GDF bytes the host holds. */
typedef struct DlHostData {
    const void *bytes;
    int32_t size;
} DlHostData;

/* Bytes of a file name field, terminator included. */
#define ZARED_FILE_NAME_FIELD 260

/* The host's description of the picture to import. */
typedef struct HostFileRecord {
    int32_t reserved1;
    int32_t reserved2;
    void *dataHandle; /* global memory block with GDF data, used when fileName is empty */
    char fileName[ZARED_FILE_NAME_FIELD];
} HostFileRecord;

#ifdef __cplusplus
}
#endif

#if UINTPTR_MAX == 0xFFFFFFFFu
#ifdef __cplusplus
#define ZARED_LAYOUT_ASSERT(c, m) static_assert(c, m)
#else
#define ZARED_LAYOUT_ASSERT(c, m) _Static_assert(c, m)
#endif
ZARED_LAYOUT_ASSERT(sizeof(PictureResult) == 24, "PictureResult is six words");
ZARED_LAYOUT_ASSERT(offsetof(OutputDescriptor, callbackData) == 4, "callbackData at 4");
ZARED_LAYOUT_ASSERT(offsetof(OutputDescriptor, callback) == 8, "callback at 8");
ZARED_LAYOUT_ASSERT(offsetof(OutputDescriptor, hostContext) == 20, "hostContext at 20");
ZARED_LAYOUT_ASSERT(offsetof(OutputDescriptor, picture) == 24, "picture at 24");
ZARED_LAYOUT_ASSERT(sizeof(OutputDescriptor) == 56, "OutputDescriptor is 56 bytes");
ZARED_LAYOUT_ASSERT(offsetof(ImportRequest, setupHandle) == 4, "setupHandle at 4");
ZARED_LAYOUT_ASSERT(offsetof(ImportRequest, deviceTexts) == 12, "deviceTexts at 12");
ZARED_LAYOUT_ASSERT(offsetof(ImportRequest, output) == 24, "output at 24");
ZARED_LAYOUT_ASSERT(sizeof(ImportRequest) == 32, "ImportRequest is 32 bytes");
ZARED_LAYOUT_ASSERT(offsetof(InputDescriptor, dataSize) == 4, "dataSize at 4");
ZARED_LAYOUT_ASSERT(offsetof(InputDescriptor, hostData) == 16, "hostData at 16");
ZARED_LAYOUT_ASSERT(sizeof(InputDescriptor) == 24, "InputDescriptor is 24 bytes");
ZARED_LAYOUT_ASSERT(offsetof(HostFileRecord, dataHandle) == 8, "dataHandle at 8");
ZARED_LAYOUT_ASSERT(offsetof(HostFileRecord, fileName) == 12, "fileName at 12");
#endif

#endif
