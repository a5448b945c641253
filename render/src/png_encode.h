// PNG encoding of a colour raster through Cairo's PNG writer.
#pragma once

#include <cstdint>
#include <vector>

#include "zplayers/style.h"

namespace zrender {

// Opaque pixels, rows top first; empty on failure.
std::vector<uint8_t> EncodePng(int width, int height, const std::vector<qzgdi::style::Color> &pixels);

}  // namespace zrender
