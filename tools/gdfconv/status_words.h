// The filter's status codes in words, for messages (the words are those of
// the shared status table).
#pragma once

#include <cstdint>
#include <string>

namespace gdfconv {

// Where a status came from: what ImportFile returned, or a report made while
// the picture was read (before any picture was begun, or inside it).
enum class StatusContext { Returned, ReportedBeforePicture, ReportedInPicture };

std::string StatusWords(int32_t status, StatusContext context);

}  // namespace gdfconv
