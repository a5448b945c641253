// The trace player: a recorded picture as text, one line per call, in the
// exact form of the conversion trace (docs: the trace format). The host writes
// the closing "Result R" line itself.
#pragma once

#include <iosfwd>
#include <string>
#include <string_view>

#include "zrecording/recording.h"

namespace qzgdi {

// One line, without its line feed.
std::string TraceLine(const Record &record);
// Every record, each line ending in '\n', written as it is made: the memory
// it takes is a few buffers, whatever the size of the picture. Never throws;
// false (and `out` bad) when `out` failed or memory ran out part way.
bool WriteTrace(RecordSpan recording, std::ostream &out);
// The shortest text that reads back to the same double.
std::string FormatReal(double value);
// Between double quotes, with \" \\ and \xHH escapes.
std::string FormatText(std::string_view bytes);

}  // namespace qzgdi
