/* The status protocol between the GDF import filter and its host: the status
 * codes the filter returns and reports, the kinds of status callback call
 * and the severity classes handed with a report. */
#ifndef ZARED_STATUS_H
#define ZARED_STATUS_H

/* Status codes. 0 is success; the others are returned by the import
 * functions and reported through the status callback (kind
 * ZARED_CALLBACK_REPORT). */
enum {
    ZARED_STATUS_OK = 0,
    /* The input cannot be opened; reported inside a picture: the temporary
     * attribute file cannot be created. */
    ZARED_STATUS_CANNOT_OPEN = 7,
    ZARED_STATUS_FONT_DECLARATION = 9, /* the picture's fonts cannot be declared */
    ZARED_STATUS_OUTPUT_FAILED = 12,   /* the drawing library cannot open or write its output */
    ZARED_STATUS_DEVICE_FAILED = 13,
    ZARED_STATUS_SHORT_DATA = 14,      /* the picture data ends early or cannot be read */
    ZARED_STATUS_CANNOT_RECORD = 15,
    ZARED_STATUS_REFUSED_OPERATION = 19,
    ZARED_STATUS_NO_ROOM = 23,
    ZARED_STATUS_OUTPUT_REFUSED = 25,
    ZARED_STATUS_LIBRARY_FAILED = 26,
    ZARED_STATUS_NO_MEMORY = 27,       /* out of memory, or no drawing device can be created */
    ZARED_STATUS_STOPPED = 61,         /* the host asked to stop */
    ZARED_STATUS_OUTPUT_UNAVAILABLE = 65,
    /* Not GDF; reported inside a picture: an unsupported prologue entry. */
    ZARED_STATUS_NOT_GDF = -23
};

/* The kind, the first argument after callbackData, of a status callback call. */
enum {
    /* code ZARED_PROGRESS_ANNOUNCE with the progress range, once before the
     * output opens; code ZARED_PROGRESS_STEP with the percentage after every
     * order, where a non-zero answer asks to stop. */
    ZARED_CALLBACK_PROGRESS = 0,
    /* code ZARED_STATUS_STOPPED, right after a progress call answered
     * non-zero: a non-zero answer stops the conversion. */
    ZARED_CALLBACK_CONFIRM_STOP = 2,
    /* code: the status; severity: its class. The answer is not used. */
    ZARED_CALLBACK_REPORT = 3
};

enum {
    ZARED_PROGRESS_ANNOUNCE = -1,
    ZARED_PROGRESS_STEP = 0
};

/* Severity classes of a report. The filter reports
 * ZARED_STATUS_FONT_DECLARATION as a warning and every other status of its
 * own as ordinary; the severe class belongs to statuses of the host's wider
 * protocol that this filter never reports. */
enum {
    ZARED_SEVERITY_ORDINARY = 0,
    ZARED_SEVERITY_WARNING = 1,
    ZARED_SEVERITY_SEVERE = 2
};

/* The words of message arguments a report or confirmation carries. */
#define ZARED_MESSAGE_ARGUMENT_WORDS 10

#endif
