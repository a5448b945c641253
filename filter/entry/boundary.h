// The edge of every exported function of the filter: its body runs in
// Guarded (zcommon/boundary.h), which turns anything thrown below it into
// the function's own failure value.
#pragma once

#include "zcommon/boundary.h"

namespace zared {

using zcommon::Guarded;

}  // namespace zared
