// The edge of the drawing library: the body of every exported function runs
// in Guarded (zcommon/boundary.h), so nothing thrown below it (a failed
// allocation above all) leaves through the C interface; the function gives
// its own failure value instead. A device's call records through RecordCall
// (device.h), where what could not be recorded leaves DL_ERROR_NO_MEMORY
// pending on the device. Functions made of C calls and plain arithmetic
// alone (the version, the path helpers, the option blocks, the memory
// limit) cannot throw and take no guard.
#pragma once

#include "zcommon/boundary.h"

namespace qzgdi::detail {

using zcommon::Guarded;

}  // namespace qzgdi::detail
