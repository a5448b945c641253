// The corpus of GDF pictures that the converter is tested on: each picture
// exercises one kind of drawing, and together they cover every order the
// filter draws. The committed .gdf files are written from this list by the
// generator (gdf_corpus_generate); a test checks that they are in step.
#pragma once

#include <string>
#include <vector>

#include "support/gdf_writer.h"

namespace corpus {

struct Picture {
    std::string name;    // file name without ".gdf"
    std::string covers;  // what it exercises, for people reading the corpus
    zt::ByteString bytes;
};

std::vector<Picture> Pictures();

}  // namespace corpus
