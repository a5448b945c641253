// The order codes of the GDF order stream, and how orders are framed: the
// interpreter reads them by the one description every reader of GDF shares.
#pragma once

#include "zcommon/gdf_format.h"

namespace zared {
namespace order = zcommon::gdf;
}  // namespace zared
