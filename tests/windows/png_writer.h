// A PNG writer for the test host's pictures, without any library: the image
// data goes into stored (uncompressed) deflate blocks.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace wh {

// rgb: height rows of width pixels, top row first, three bytes a pixel.
bool WritePng(const std::string &path, int width, int height, const std::vector<uint8_t> &rgb);

}  // namespace wh
