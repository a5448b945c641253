// The trace of a run: the recording as text, then its result line.
#pragma once

#include <cstdint>
#include <vector>

#include "zplayers/recording.h"

namespace gdfconv {

std::vector<uint8_t> TraceBytes(qzgdi::RecordSpan recording, int32_t result);

}  // namespace gdfconv
