// Valid GDF pictures that the robustness tests and the fuzzer's seed corpus
// start from: each exercises one family of orders, in both coordinate
// formats where coordinates matter.
#pragma once

#include <string>
#include <vector>

#include "support/gdf_writer.h"

namespace robust {

struct SamplePicture {
    std::string name;
    zt::ByteString bytes;
};

std::vector<SamplePicture> SamplePictures();

}  // namespace robust
