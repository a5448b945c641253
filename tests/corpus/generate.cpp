// Writes the corpus pictures into a folder: gdf_corpus_generate DIR
#include <cstdio>
#include <string>

#include "corpus/pictures.h"

// Saves the pictures in list order and stops at the first failed save, leaving earlier files in
// place; returns 2 for wrong usage, 1 for a failed save.
int main(int argc, char **argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: gdf_corpus_generate DIR\n");
        return 2;
    }
    const std::string dir = argv[1];
    for (const auto &picture : corpus::Pictures()) {
        // A new writer each time keeps one picture's bytes out of the next file.
        zt::GdfWriter writer;
        writer.Raw(picture.bytes);
        const std::string path = dir + "/" + picture.name + ".gdf";
        if (!writer.Save(path)) {
            std::fprintf(stderr, "gdf_corpus_generate: cannot write %s\n", path.c_str());
            return 1;
        }
        std::printf("%s  %s\n", path.c_str(), picture.covers.c_str());
    }
    return 0;
}
