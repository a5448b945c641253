/*
 * Turns a status into the shared table's words, treating Returned and ReportedBeforePicture alike,
 * or into "status N" when unlisted.
 */
#include "status_words.h"

#include "zcommon/status_table.h"

namespace gdfconv {

std::string StatusWords(int32_t status, StatusContext context) {
    const char *words = zcommon::StatusWords(status, context == StatusContext::ReportedInPicture);
    return words != nullptr ? words : "status " + std::to_string(status);
}

}  // namespace gdfconv
