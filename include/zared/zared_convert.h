/* The simple way to use the GDF import filter: one call converts a GDF file,
 * or GDF bytes in memory, into the bytes of an EMF, SVG, PDF, PNG, PostScript
 * or trace file, and lists the problems found in the picture.
 *
 *   ZaredConvertOptions options;
 *   ZaredDefaultConvertOptions(&options);
 *   options.format = ZARED_FORMAT_SVG;
 *   ZaredConversion result;
 *   if (ZaredConvertFile("chart.gdf", &options, &result) == 0)
 *       fwrite(result.bytes, 1, result.size, out);
 *   for (int32_t i = 0; i < result.problemCount; ++i)
 *       fprintf(stderr, "%s\n", result.problems[i].words);
 *   ZaredFreeConversion(&result);
 *
 * Link with libzaredconvert (pkg-config zared-convert, or the CMake target
 * zared::convert). Every call may be made on any thread; conversions on
 * different threads do not share state. */
#ifndef ZARED_CONVERT_H
#define ZARED_CONVERT_H

#include <stddef.h>
#include <stdint.h>

#if defined(_WIN32)
#define ZARED_CONVERT_API __declspec(dllimport)
#else
#define ZARED_CONVERT_API __attribute__((visibility("default")))
#endif

#ifdef __cplusplus
extern "C" {
#endif

typedef enum ZaredFormat {
    ZARED_FORMAT_PNG = 0,
    ZARED_FORMAT_SVG = 1,
    ZARED_FORMAT_PDF = 2,
    ZARED_FORMAT_EMF = 3,   /* the metafile the filter hands to its hosts */
    ZARED_FORMAT_TRACE = 4, /* every drawing and status call as text, then "Result R" */
    ZARED_FORMAT_PS = 5,
    ZARED_FORMAT_EPS = 6
} ZaredFormat;

/* How the picture's colours are drawn. Paper: GDDM's neutral colour black and
 * its background colour white, on a light page. Screen: the palette as sent,
 * on a dark page. Automatic: paper on light, mid-grey and transparent pages,
 * screen on dark ones. */
typedef enum ZaredLook { ZARED_LOOK_AUTOMATIC = 0, ZARED_LOOK_PAPER = 1, ZARED_LOOK_SCREEN = 2 } ZaredLook;

/* How an EMF holds its text: as text (selectable), or as the glyphs' outlines
 * filled in the text's colour, which every reader draws as GDI does (readers
 * that place or scale text their own way draw fitted, squeezed and sheared
 * text wrong), but which is no longer text to select or search and makes a
 * larger file. Other formats draw text as text. */
typedef enum ZaredText { ZARED_TEXT_TEXT = 0, ZARED_TEXT_OUTLINES = 1 } ZaredText;

typedef struct ZaredConvertOptions {
    ZaredFormat format;
    /* Page size in pixels (PDF and PostScript: pixels at `dpi`). 0 follows the
     * other side, keeping the picture's aspect ratio; both 0: the picture is
     * 5 inches across its larger side at `dpi`. The picture is centred. */
    int32_t width, height;
    double dpi; /* pixels per inch, above 0 and at most 100000; 0 means 96 */
    /* The page colour as 0xRRGGBBAA; alpha 0 draws no page (PNG with alpha,
     * SVG and PDF without a page fill) and, in the automatic look, the paper
     * look. Every format follows it and `look`, as gdfconv does. */
    uint32_t background;
    ZaredLook look;
    /* The filter's profile and its mode section (see docs/profile.md), or null. */
    const char *profile;
    const char *mode;
    ZaredText text; /* the EMF's text */
} ZaredConvertOptions;

/* A problem found while the picture was read: a status of zared_status.h and
 * what it means. The picture drawn so far is still converted. Status 0
 * (ZARED_STATUS_OK) is something drawing passed over, such as text too large
 * or too distorted for the rasteriser; `words` says what. */
typedef struct ZaredProblem {
    int32_t status;
    const char *words;
} ZaredProblem;

typedef struct ZaredConversion {
    /* The output file's bytes (null, size 0, when nothing was made). Owned by
     * the conversion: ZaredFreeConversion releases them. */
    uint8_t *bytes;
    size_t size;
    /* What the filter's ImportFile returned (ZARED_STATUS_OK, or a failure of
     * memory, device, output or input). */
    int32_t importResult;
    int32_t problemCount;
    ZaredProblem *problems;
    /* Why no output was made, in words (an option that cannot be used is
     * named first: "dpi: nan is not ..."); empty when `bytes` holds the
     * output, except for a trace, made whatever the input holds, where it
     * says why the picture itself failed. */
    char failure[256];
} ZaredConversion;

/* White page, automatic look, PNG, 96 dpi, the 5-inch size, no profile, text as text. */
ZARED_CONVERT_API void ZaredDefaultConvertOptions(ZaredConvertOptions *options);

/* Converts the GDF file at `path` (a name of any length). Returns 0 when
 * `result` holds the output; otherwise non-zero with `result->failure` saying
 * why (an option cannot be used, the input cannot be opened, with the
 * system's reason, it is empty, not GDF or holds no picture, the size cannot
 * be drawn). A trace is made whatever the input holds. `result` is filled in
 * either case and must be released with ZaredFreeConversion. */
ZARED_CONVERT_API int32_t ZaredConvertFile(const char *path, const ZaredConvertOptions *options,
                                           ZaredConversion *result);
/* The same for `size` bytes of GDF data at `data`. */
ZARED_CONVERT_API int32_t ZaredConvertMemory(const void *data, size_t size, const ZaredConvertOptions *options,
                                             ZaredConversion *result);
/* Releases what a conversion holds and empties it; a null or emptied
 * conversion is left as it is. */
ZARED_CONVERT_API void ZaredFreeConversion(ZaredConversion *result);

/* What `gdfconv --info --json` tells of the GDF file at `path`: one JSON
 * object (UTF-8, no trailing newline) with the status and failure in words,
 * the problems, and what the picture holds (its name, frame, orders, fonts,
 * images and the pictures in the file). Only the profile and mode of
 * `options` (null: none) are used. Returns 0 when the picture can be
 * described, as a conversion would find it; non-zero when it cannot (the
 * object says why). `*json` is set in either case, to null only when memory
 * ran out, and must be released with ZaredFreeText. */
ZARED_CONVERT_API int32_t ZaredDescribeFile(const char *path, const ZaredConvertOptions *options, char **json);
/* The same for `size` bytes of GDF data at `data`; the object's file is "". */
ZARED_CONVERT_API int32_t ZaredDescribeMemory(const void *data, size_t size, const ZaredConvertOptions *options,
                                              char **json);
/* Releases a text this library made; null is left alone. */
ZARED_CONVERT_API void ZaredFreeText(char *text);

/* Frees the font and surface caches that the PDF, PNG and PostScript drawing
 * keeps for the life of the process. Call it once at the very end, when no
 * conversion runs or will run, so that leak checkers see a clean exit. */
ZARED_CONVERT_API void ZaredReleaseCaches(void);

/* ---- Libraries: TSO TRANSMIT files of a partitioned data set ----
 * ZaredConvertFile and ZaredConvertMemory give a library's first member, with
 * a problem saying that it holds more; these calls list the members and
 * convert one by name. Either `path` names the file, or (path null) `size`
 * bytes at `data` hold it. */

typedef struct ZaredMemberList {
    int32_t count;
    /* `count` names (an alias is listed with its member: "NAME" alone), and
     * for each 1 when the member begins as a GDF picture, else 0. Owned by
     * the list: ZaredFreeMemberList releases them. */
    const char **names;
    int32_t *isGdf;
    /* Why the list is not whole, or why there is none (the input is no
     * library, it cannot be read, it is damaged: the members read before the
     * damage are listed); empty when the list is whole. */
    char failure[256];
} ZaredMemberList;

/* Returns 0 when `list` holds every member of the library (perhaps none),
 * else non-zero with `list->failure` saying why. `list` is filled in either
 * case and must be released with ZaredFreeMemberList. */
ZARED_CONVERT_API int32_t ZaredListMembers(const char *path, const void *data, size_t size, ZaredMemberList *list);
ZARED_CONVERT_API void ZaredFreeMemberList(ZaredMemberList *list);
/* Converts the member `member` (a name or an alias) of the library, as
 * ZaredConvertFile converts a file. */
ZARED_CONVERT_API int32_t ZaredConvertMember(const char *path, const void *data, size_t size, const char *member,
                                             const ZaredConvertOptions *options, ZaredConversion *result);

#ifdef __cplusplus
}
#endif

#endif
