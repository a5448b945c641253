/* The drawing library of the filter family: files, the drawing device and its
 * output, picture recording, host option blocks and the import status
 * display. Every call on a device is recorded, in order, into the device's
 * picture; players turn the recorded picture into real pictures. */
#ifndef QZGDI_DL_H
#define QZGDI_DL_H

#include <stddef.h>
#include <stdint.h>

#include "zared/zared_records.h"

#if defined(_WIN32)
#if defined(QZGDI_BUILDING)
#define DL_API __declspec(dllexport)
#else
#define DL_API __declspec(dllimport)
#endif
#else
#define DL_API __attribute__((visibility("default")))
#endif

#ifdef __cplusplus
extern "C" {
#endif

typedef struct DlDeviceRecord *DrawingDevice;
typedef struct DlFileRecord *DlFile;

typedef struct DlPoint {
    double x;
    double y;
} DlPoint;

/* An 8-byte coordinate slot. DlSetWindow reads `real`; the box of DlFullArc
 * reads `integer` (the first two bytes). */
typedef union DlCoord {
    double real;
    int16_t integer;
} DlCoord;

/* A colour value: its first field is the palette index. */
typedef struct DlColor {
    int16_t index;
    int16_t reserved1;
    int32_t reserved2;
} DlColor;

typedef struct DlPaletteEntry {
    int32_t red;
    int32_t green;
    int32_t blue;
} DlPaletteEntry;

typedef int32_t(ZARED_CALL *DlEditCallback)(intptr_t, intptr_t, intptr_t);

/* Library version answered by DlGetVersion. */
#define DL_VERSION 0x08000001

/* DlOpenFile modes, as the Windows OpenFile flags. */
#define DL_OPEN_READ 0
#define DL_OPEN_CREATE_READWRITE 4098
#define DL_OPEN_DELETE 512

/* ---- files ---- */
/* name: a file name (or, with `input`, the host's name for the data).
 * input: null for a plain file; else the memory form (hostData 0: dataRef is
 * the address of a pointer to dataSize bytes) or the host-data form (hostData
 * is the address of a DlHostData). Delete mode deletes `name` and gives null. */
DL_API DlFile ZARED_CALL DlOpenFile(const char *name, const InputDescriptor *input, uint16_t mode);
DL_API void ZARED_CALL DlCloseFile(DlFile file);
/* origin 0 start, 1 current position, 2 end; the new position or -1. */
DL_API int32_t ZARED_CALL DlSeekFile(DlFile file, int32_t offset, uint16_t origin);
/* Each returns how many items were transferred. */
DL_API int32_t ZARED_CALL DlReadBytes(DlFile file, void *buffer, int32_t count);
DL_API int32_t ZARED_CALL DlReadShorts(DlFile file, int16_t *buffer, int32_t count);
DL_API int32_t ZARED_CALL DlReadDoubles(DlFile file, double *buffer, int32_t count);
/* layout: one letter a field, "C" a byte, "S" a 16-bit value, "D" a double. */
DL_API int32_t ZARED_CALL DlReadRecord(DlFile file, const char *layout, void *record, int32_t count);
DL_API int32_t ZARED_CALL DlWriteBytes(DlFile file, const void *buffer, int32_t count);
DL_API int32_t ZARED_CALL DlWriteShorts(DlFile file, const int16_t *buffer, int32_t count);
DL_API int32_t ZARED_CALL DlWriteDoubles(DlFile file, const double *buffer, int32_t count);
DL_API int32_t ZARED_CALL DlWriteRecord(DlFile file, const char *layout, const void *record, int32_t count);
DL_API int32_t ZARED_CALL DlSetFileOptions(DlFile file, int32_t optionA, int32_t optionB);

/* ---- device and output ---- */
DL_API DrawingDevice ZARED_CALL DlCreateDevice(int32_t kind);
DL_API void ZARED_CALL DlDestroyDevice(DrawingDevice device);
DL_API int32_t ZARED_CALL DlSetDeviceNames(DrawingDevice device, const char *text1, const char *text2,
                                           const char *text3);
DL_API int16_t ZARED_CALL DlOpenOutput(DrawingDevice device, const char *outputName, const char *outputText,
                                       int32_t reserved, void *optionBlock, OutputDescriptor *output);
DL_API void ZARED_CALL DlStartOutput(DrawingDevice device, const char *outputName);
DL_API void ZARED_CALL DlFinishOutput(DrawingDevice device);
/* Fills the OutputDescriptor's picture before it returns. */
DL_API int16_t ZARED_CALL DlCloseOutput(DrawingDevice device);
DL_API void ZARED_CALL DlAbortOutput(DrawingDevice device);
/* *pending is set non-zero when an error is pending; pair gets (code, operation). */
DL_API void ZARED_CALL DlGetError(DrawingDevice device, int16_t which, int32_t *pending, int16_t pair[2]);

/* ---- picture ---- */
DL_API void ZARED_CALL DlSetPictureOptionA(DrawingDevice device, int16_t value);
DL_API void ZARED_CALL DlSetPictureOptionB(DrawingDevice device, int16_t value);
DL_API void ZARED_CALL DlSetPictureOptionC(DrawingDevice device, int16_t value);
DL_API void ZARED_CALL DlBeginPicture(DrawingDevice device, const char *description);
DL_API void ZARED_CALL DlSetPictureFrame(DrawingDevice device, const double frame[4]);
DL_API void ZARED_CALL DlSetScale(DrawingDevice device, int16_t mode, double scale);
DL_API void ZARED_CALL DlSetWindow(DrawingDevice device, const DlCoord window[4]);
DL_API void ZARED_CALL DlEndPictureHeader(DrawingDevice device);
DL_API void ZARED_CALL DlEndPicture(DrawingDevice device);
DL_API void ZARED_CALL DlSetPalette(DrawingDevice device, int16_t first, int16_t count,
                                    const DlPaletteEntry *entries);
DL_API void ZARED_CALL DlDeclareFonts(DrawingDevice device, int16_t count, const char *const *names);

/* ---- attributes ---- */
DL_API void ZARED_CALL DlSetLineStyle(DrawingDevice device, int16_t style);
DL_API void ZARED_CALL DlSetBorderStyle(DrawingDevice device, int16_t style);
DL_API void ZARED_CALL DlSetLineWidth(DrawingDevice device, const double *width);
DL_API void ZARED_CALL DlSetBorderWidth(DrawingDevice device, const double *width);
DL_API void ZARED_CALL DlSetMixMode(DrawingDevice device, int16_t mode);
DL_API void ZARED_CALL DlSetBackgroundMode(DrawingDevice device, int16_t mode);
DL_API void ZARED_CALL DlSetMarkerSymbol(DrawingDevice device, int16_t symbol);
DL_API void ZARED_CALL DlSetMarkerSize(DrawingDevice device, const double *size);
DL_API void ZARED_CALL DlSetFillStyle(DrawingDevice device, int16_t style);
DL_API void ZARED_CALL DlSetFillPattern(DrawingDevice device, int16_t pattern);
DL_API void ZARED_CALL DlSetFillHatch(DrawingDevice device, int16_t pattern);
DL_API void ZARED_CALL DlSetFillColor(DrawingDevice device, const DlColor *color);
DL_API void ZARED_CALL DlSetLineColor(DrawingDevice device, const DlColor *color);
DL_API void ZARED_CALL DlSetMarkerColor(DrawingDevice device, const DlColor *color);
DL_API void ZARED_CALL DlSetTextColor(DrawingDevice device, const DlColor *color);
DL_API void ZARED_CALL DlSetBorderColor(DrawingDevice device, const DlColor *color);
DL_API void ZARED_CALL DlSetAreaEdges(DrawingDevice device, int16_t on);
DL_API void ZARED_CALL DlSetViewingWindow(DrawingDevice device, const double window[4]);
DL_API void ZARED_CALL DlSetCharHeight(DrawingDevice device, double height);
DL_API void ZARED_CALL DlSetCharAngle(DrawingDevice device, const double vectors[4]);
DL_API void ZARED_CALL DlSetCharShear(DrawingDevice device, double ratio);
DL_API void ZARED_CALL DlSetTextAlignment(DrawingDevice device, const int16_t codes[2],
                                          const uint8_t reserved[8]);
DL_API void ZARED_CALL DlSelectFont(DrawingDevice device, int16_t font);

/* ---- drawing ---- */
DL_API void ZARED_CALL DlPolyline(DrawingDevice device, int16_t count, const DlPoint *points);
DL_API void ZARED_CALL DlPolymarker(DrawingDevice device, int16_t count, const DlPoint *points);
DL_API void ZARED_CALL DlFullArc(DrawingDevice device, const DlPoint *centre, const DlCoord box[4]);
DL_API void ZARED_CALL DlArc(DrawingDevice device, const DlPoint *centre, const double axisEnds[4],
                             const double vectors[4]);
DL_API void ZARED_CALL DlText(DrawingDevice device, const DlPoint *position, int16_t final,
                              const char *text);
DL_API void ZARED_CALL DlTextFitted(DrawingDevice device, const double extent[2], const DlPoint *position,
                                    int16_t final, const char *text);
DL_API void ZARED_CALL DlBeginArea(DrawingDevice device);
DL_API void ZARED_CALL DlEndArea(DrawingDevice device);
DL_API void ZARED_CALL DlCloseFigure(DrawingDevice device);
DL_API void ZARED_CALL DlBeginImage(DrawingDevice device, const double rect[4], const int32_t size[2],
                                    int16_t depth, int16_t a, int16_t b, int16_t c, int16_t d);
/* rows: size[1] rows of size[0] pixels, each row padded to whole 32-bit words. */
DL_API void ZARED_CALL DlImageRows(DrawingDevice device, const double rect[4], const int32_t size[2],
                                   int16_t depth, int16_t flag, const uint8_t *rows);
DL_API void ZARED_CALL DlEndImage(DrawingDevice device);

/* ---- host ---- */
/* Option blocks are global memory handles; the host frees them with GlobalFree. */
DL_API void *ZARED_CALL DlCreateOptionBlock(int32_t a, int32_t b, int32_t c, int32_t d);
/* With `data`: stores `size` bytes as option `code`. With `out`: copies option
 * `code` (zeros where unset) into `size` bytes at `out`. 0 on success. */
DL_API int32_t ZARED_CALL DlOptionRequest(void *optionBlock, int32_t code, int32_t size, const void *data,
                                          void *out, int32_t reserved);
DL_API int32_t ZARED_CALL DlShowPreferences(void *optionBlock, void *setup, void *hostWindow,
                                            DlEditCallback editCallback, int16_t kind, const char *title);
/* The status display; on this platform it shows nothing and collects reports. */
DL_API intptr_t ZARED_CALL DlBeginImportStatus(void *window, const char *title, const char *fileName,
                                               int32_t reserved, int32_t filterVersion, int32_t statusOption);
/* 0, or the first failure reported to the display's callback. Ends the display. */
DL_API int16_t ZARED_CALL DlEndImportStatus(intptr_t statusContext);
DL_API int32_t ZARED_CALL DlDefaultCallback(intptr_t statusContext, int32_t kind, int32_t code, int32_t value1,
                                            int32_t value2, int32_t severity, int32_t *messageArguments);
DL_API int32_t ZARED_CALL DlGetVersion(void);
/* Writes the directory part of `path` (with its trailing separator) into
 * `destination` (capacity bytes) and returns the end of that text, where a
 * file name can be appended; null when it does not fit. */
DL_API char *ZARED_CALL DlGetDirectory(char *destination, size_t capacity, const char *path);
/* `end` is the end of a directory text with `room` bytes left from there;
 * appends `name`. 0 on success, -1 (nothing written) when it does not fit. */
DL_API int32_t ZARED_CALL DlAppendPath(char *end, size_t room, const char *name);

/* ---- memory ----
 * The limit of what conversions hold: the recordings of this library and
 * the platform's memory blocks (GlobalAlloc, LocalAlloc, HeapAlloc) count
 * against it, for all the conversions of the process together. Past it an
 * allocation fails as when memory runs out: the filter reports no memory
 * (ZARED_STATUS_NO_MEMORY, 27) for what it could not begin, and the picture so far is kept.
 * 0 restores the default, 1 GiB. */
DL_API void ZARED_CALL DlSetMemoryLimit(uint64_t bytes);
DL_API uint64_t ZARED_CALL DlMemoryLimit(void);

/* ---- captures ----
 * A host that wants the recorded calls of its conversions (to draw them in
 * another form, or to trace them) makes a capture and attaches it to the
 * OutputDescriptor it hands to the filter. A device that opens that output
 * records into the capture from then on, together with the calls it made
 * before; the host adds its own events (its status callback calls) with
 * DlCaptureStatus, so the capture holds both in the order they happened.
 * The records are packed bytes that the players library reads. A capture may
 * be used on any thread; a host destroys it after the imports that use it
 * have returned. */
typedef struct DlCaptureRecord *DlCapture;
/* The picture record gets no metafile: the host draws the capture itself. */
#define DL_CAPTURE_NO_METAFILE 1
DL_API DlCapture ZARED_CALL DlCreateCapture(void);
DL_API void ZARED_CALL DlDestroyCapture(DlCapture capture);
/* 0, or -1 for an unknown capture or a null output. A later attachment to the
 * same output replaces this one. */
DL_API int32_t ZARED_CALL DlAttachCapture(DlCapture capture, const OutputDescriptor *output, int32_t flags);
/* Appends one status callback call. 0, or -1 (unknown capture, no memory). */
DL_API int32_t ZARED_CALL DlCaptureStatus(DlCapture capture, int32_t kind, int32_t code, int32_t value1,
                                          int32_t value2, int32_t severity);
/* The records so far and their size in bytes; valid until the next call that
 * records into the capture. Null (size 0) for an unknown or empty capture. */
DL_API const void *ZARED_CALL DlCaptureData(DlCapture capture, size_t *size);

#ifdef __cplusplus
}
#endif

#endif
