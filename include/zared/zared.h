/* The GDF import filter: the functions a host calls.
 *
 * A host brings a GDF picture (a file, a global memory block or data it holds)
 * into itself as an enhanced metafile. Two families of calls do that:
 *
 * - the graphics-filter family (GetFilterInfo, GetFilterPref, ImportGR,
 *   ImportEmbeddedGR, ImportCB): one call per import; the filter makes and
 *   frees its own setup, shows the drawing library's import status display
 *   and hands back the picture;
 * - the setup-and-import family (CreateSetup, ImportFile, DestroySetup,
 *   EscapeSetup, EditSetup): the host keeps a configured setup and runs
 *   conversions itself with its own status callback (zared_records.h).
 *
 * The picture comes back in the host's PictureResult: `metafile` is an
 * enhanced metafile handle that belongs to the host from then on (read it
 * with GetEnhMetaFileBits, free it with DeleteEnhMetaFile: zared_host.h), and
 * the box is the picture's frame, left/top = first corner, right/bottom = far
 * corner, in units fine enough for it (its own units, or tenths, hundredths
 * and so on of them where whole units would change its shape). `unitsPerInch`
 * makes the box 5 inches across its larger side, the size the metafile's
 * header gives the picture, so a host sizing the picture by the box gets the
 * metafile's shape. A picture with no frame of any size comes back with
 * `unitsPerInch` 0: a host then takes the picture to be 5 inches across its
 * larger side (units per inch = the larger of |right - left| and
 * |bottom - top|, divided by 5), as the graphics-filter calls do before they
 * return.
 *
 * Statuses (zared_status.h) tell what went wrong. A failure inside the GDF
 * data (a picture cut short, an unsupported prologue entry) is reported
 * through the status callback and shortens the picture, but ImportFile still
 * returns 0 and the picture drawn so far; its result tells only of failures
 * of memory, the drawing library's device and output, and the input. Input
 * that is not GDF at all is reported as ZARED_STATUS_NOT_GDF before any
 * picture is begun, ImportFile returns 0, and no metafile is made.
 *
 * Texts are 8-bit, NUL-terminated; names of files are cut to 259 bytes. On
 * Windows every function here and the status callback use the __stdcall
 * convention (ZARED_CALL). */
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

/* ---- Graphics-filter family ----
 * Option blocks are the drawing library's host option blocks (global memory
 * handles, DlCreateOptionBlock); the host owns those it passes and frees them
 * with GlobalFree. Result codes of the imports: 0 for success; the first
 * failure the status display was told of (zared_status.h); 5315 when there
 * is no option block or no setup can be made (the profile gives no Driver);
 * 5355 when the option block's option 4 is set (the import is refused). After
 * any import that got as far as the conversion, all six words of `picture`
 * are written; when the result is not 0 the metafile has been deleted and is
 * null. Null records give 5315 and touch nothing. */

/* Makes an option block holding the filter's default option record and
 * stores it at *optionBlockOut (null when none can be made; the host frees
 * it). Returns 2, or 0 when no block could be made or optionBlockOut is null. */
ZARED_API int16_t ZARED_CALL GetFilterInfo(intptr_t unused1, intptr_t unused2, void **optionBlockOut,
                                           intptr_t unused4);
/* Shows the drawing library's preferences for `optionBlock` (nothing is shown
 * on this platform). Without an option block, or when no setup can be made,
 * it returns at once. */
ZARED_API void ZARED_CALL GetFilterPref(intptr_t unused1, void *hostWindow, void *optionBlock,
                                        intptr_t unused4);
/* Imports the picture named by fileRecord->fileName, or, when that is empty,
 * the GDF bytes in the global memory block fileRecord->dataHandle (which stays
 * the host's). Without an option block the call makes and frees its own. */
ZARED_API int16_t ZARED_CALL ImportGR(intptr_t hostContext, HostFileRecord *fileRecord,
                                      PictureResult *picture, void *optionBlock);
/* As ImportGR for a picture embedded in a host document: the file named by
 * the record, `size` its length in bytes (informational), `outputName` the
 * title for the status display. An option block is required (5315 without).
 * A missing units per inch becomes 1440. */
ZARED_API int32_t ZARED_CALL ImportEmbeddedGR(intptr_t hostContext, HostFileRecord *fileRecord,
                                              PictureResult *picture, void *optionBlock,
                                              int32_t size, const char *outputName);
/* As ImportGR; with importFlags 5, `inputData` is a DlHostData (the GDF bytes
 * the host holds, read in place; they must stay valid until the call returns). */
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

/* A new setup, configured from a profile (docs/profile.md): `profileName`
 * when given (null or empty: the profile named after the module beside it,
 * else in the Windows directory), with the mode section `modeName` (null or
 * empty: the profile's ~Mode). `instance` and `reserved` are not read. Null
 * when the setup cannot be made: no memory, a drawing library older than the
 * filter, or a profile whose mode gives no Driver. The host frees the setup
 * with DestroySetup. */
ZARED_API void *ZARED_CALL CreateSetup(void *instance, const char *profileName,
                                       const char *modeName, int32_t reserved);
/* The edit callback of the preferences dialog: changes nothing, returns 0
 * (-7 when any argument names a busy setup). */
ZARED_API int32_t ZARED_CALL EditSetup(intptr_t unused1, intptr_t unused2, intptr_t unused3);
/* Frees a setup: 0, or -7 when the handle is no setup, or it is busy, and
 * nothing was freed. */
ZARED_API int32_t ZARED_CALL DestroySetup(void *setupHandle);
/* Reads or writes the filter's option record of a setup, or of a host option
 * block, by `code` (with `data`: store `size` bytes; with `out`: copy them
 * out). 0 for a null handle; -7 for a busy setup. */
ZARED_API int32_t ZARED_CALL EscapeSetup(void *handle, int32_t code, int32_t size, void *data,
                                         void *out, int32_t reserved);
/* Runs one conversion with the setup of `request`: reads `inputName` (at most
 * 259 characters; empty: the GDF bytes of the global memory block the host put
 * in request->output->picture.metafile, which stays the host's), calls the
 * output's status callback for progress, stop requests and every problem, and
 * fills request->output->picture (see the top of this file). `outputText` and
 * `outputName` are handed to the drawing library's output. Returns 0 or the
 * status of a failure of memory, device, output or input; 27 without any
 * callback for a null request or a handle that is no setup, or a busy one. */
ZARED_API int32_t ZARED_CALL ImportFile(int32_t reserved, const char *outputText,
                                        const char *outputName, const char *inputName,
                                        ImportRequest *request);
/* The filter's version, 0x08000001; the drawing library must be at least as new. */
ZARED_API int32_t ZARED_CALL KRVGetFilterVersion(void);

#ifdef __cplusplus
}
#endif

#endif
