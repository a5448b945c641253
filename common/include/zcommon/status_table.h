// Every status of the host protocol (include/zared/zared_status.h) with its
// severity class and its words, in one table.
#pragma once

#include <cstdint>

#include "zared/zared_status.h"

namespace zcommon {

struct StatusEntry {
    int32_t code;
    int32_t severity;
    const char *words;           // null for statuses of the wider protocol this filter never reports
    const char *wordsInPicture;  // null when a report made inside a picture means the same
};

inline constexpr StatusEntry kStatusTable[] = {
    {ZARED_STATUS_OK, ZARED_SEVERITY_ORDINARY, "success", nullptr},
    {ZARED_STATUS_CANNOT_OPEN, ZARED_SEVERITY_ORDINARY, "cannot open the input",
     "cannot create the temporary attribute file"},
    {ZARED_STATUS_FONT_DECLARATION, ZARED_SEVERITY_WARNING, "the picture's fonts cannot be declared", nullptr},
    {ZARED_STATUS_OUTPUT_FAILED, ZARED_SEVERITY_ORDINARY, "the drawing library cannot open or write its output",
     nullptr},
    {ZARED_STATUS_DEVICE_FAILED, ZARED_SEVERITY_ORDINARY, "the drawing library's device failed", nullptr},
    {ZARED_STATUS_SHORT_DATA, ZARED_SEVERITY_ORDINARY, "the picture data ends early or cannot be read",
     "the picture data ends early or cannot be read; the picture is cut short"},
    {ZARED_STATUS_CANNOT_RECORD, ZARED_SEVERITY_ORDINARY, "the drawing library cannot record the picture", nullptr},
    {ZARED_STATUS_REFUSED_OPERATION, ZARED_SEVERITY_ORDINARY, "the drawing library refused a picture operation",
     nullptr},
    {ZARED_STATUS_NO_ROOM, ZARED_SEVERITY_ORDINARY, "the drawing library has no room for the picture", nullptr},
    {ZARED_STATUS_OUTPUT_REFUSED, ZARED_SEVERITY_ORDINARY, "the drawing library's output was refused", nullptr},
    {ZARED_STATUS_LIBRARY_FAILED, ZARED_SEVERITY_ORDINARY, "the drawing library failed", nullptr},
    {ZARED_STATUS_NO_MEMORY, ZARED_SEVERITY_ORDINARY, "out of memory, or no drawing device can be created",
     nullptr},
    {ZARED_STATUS_STOPPED, ZARED_SEVERITY_ORDINARY, "the conversion was stopped", nullptr},
    {ZARED_STATUS_OUTPUT_UNAVAILABLE, ZARED_SEVERITY_ORDINARY, "the drawing library's output is not available",
     nullptr},
    {ZARED_STATUS_NOT_GDF, ZARED_SEVERITY_ORDINARY, "not a GDF picture",
     "unsupported prologue entry; the rest of the prologue is read as drawing orders"},
    // Statuses of the host's wider protocol that carry a class of their own.
    {56, ZARED_SEVERITY_WARNING, nullptr, nullptr},
    {60, ZARED_SEVERITY_WARNING, nullptr, nullptr},
    {4867, ZARED_SEVERITY_WARNING, nullptr, nullptr},
    {57, ZARED_SEVERITY_SEVERE, nullptr, nullptr},
    {59, ZARED_SEVERITY_SEVERE, nullptr, nullptr},
    {527, ZARED_SEVERITY_SEVERE, nullptr, nullptr},
    {775, ZARED_SEVERITY_SEVERE, nullptr, nullptr},
    {784, ZARED_SEVERITY_SEVERE, nullptr, nullptr},
};

// The entry of `code`, or null when the table has none.
constexpr const StatusEntry *FindStatus(int32_t code) {
    for (const StatusEntry &entry : kStatusTable) {
        if (entry.code == code) return &entry;
    }
    return nullptr;
}

// The class handed to the host with a report of `status`; ordinary when the
// table does not know it.
constexpr int32_t SeverityOf(int32_t status) {
    const StatusEntry *entry = FindStatus(status);
    return entry != nullptr ? entry->severity : int32_t(ZARED_SEVERITY_ORDINARY);
}

// The words for `status`, those of a report inside a picture when `inPicture`
// and the status has them; null for a status without words.
constexpr const char *StatusWords(int32_t status, bool inPicture) {
    const StatusEntry *entry = FindStatus(status);
    if (entry == nullptr) return nullptr;
    return inPicture && entry->wordsInPicture != nullptr ? entry->wordsInPicture : entry->words;
}

// The words for `status` reported as the output closed, after the picture:
// then memory ran out making the metafile the host is handed.
constexpr const char *StatusWordsAtClose(int32_t status) {
    if (status == ZARED_STATUS_NO_MEMORY) return "not enough memory for the metafile";
    return StatusWords(status, true);
}

}  // namespace zcommon
