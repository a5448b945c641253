// Sizes of the text fields of the filter's records, terminator included.
#pragma once

#include "zared/zared_records.h"

namespace zared {

inline constexpr int kTextField = ZARED_FILE_NAME_FIELD;  // paths, names and texts of a setup and a conversion
inline constexpr int kDriverNameField = 265;   // the driver name with its ".0" suffix
inline constexpr int kColorNameField = 17;     // a colour name of the profile's colour table
inline constexpr int kFontNameField = 65;      // a symbol-set name or font name of a substitution
inline constexpr int kSymbolSetNameLength = 8; // a picture's symbol-set name, in characters
inline constexpr int kColorEntryText = 50;     // one colour entry of the profile, as read
inline constexpr int kFontEntryText = 150;     // one font substitution entry of the profile, as read

}  // namespace zared
