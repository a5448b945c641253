// Pictures of every kind the tests make: the corpus, and pictures of each
// kind of drawing made at random (seeded) with as many orders as asked.
#pragma once

#include <random>
#include <string>
#include <vector>

#include "support/gdf_writer.h"

namespace host_test {

struct Kind {
    std::string name;
    zt::ByteString (*make)(std::mt19937 &random, int orders);
};

// Lines (integer and float), markers, areas, arcs, text with symbol sets,
// images, segments, attributes with a prologue. Each is a picture the filter
// reads whole: a prologue is followed by one order at least.
const std::vector<Kind> &Kinds();

}  // namespace host_test
