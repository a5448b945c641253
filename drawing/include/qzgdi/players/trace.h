// The trace player: a recorded picture as text, one line per call, in the
// exact form of the conversion trace (docs: the trace format). The host writes
// the closing "Result R" line itself.
#pragma once

#include <iosfwd>
#include <string>
#include <string_view>

#include "qzgdi/recording.h"

namespace qzgdi {

// One line, without its line feed.
DL_API std::string TraceLine(const Record &record);
// Every record, each line ending in '\n'.
DL_API void WriteTrace(const Recording &recording, std::ostream &out);
// The shortest text that reads back to the same double.
DL_API std::string FormatReal(double value);
// Between double quotes, with \" \\ and \xHH escapes.
DL_API std::string FormatText(std::string_view bytes);

}  // namespace qzgdi
