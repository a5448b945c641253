// The trace of a run: the recording as text, then its result line.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <string>

#include "zplayers/recording.h"

namespace gdfconv {

// Writes the trace to `out` as it is made; empty, or why it could not be
// written whole.
std::string WriteRunTrace(qzgdi::RecordSpan recording, int32_t result, std::ostream &out);

}  // namespace gdfconv
