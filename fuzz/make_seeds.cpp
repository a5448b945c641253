// Writes the fuzzer's seed corpus: the sample pictures of the robustness
// tests, one file each, into the folder given as the only argument.
#include <cstdio>
#include <filesystem>

#include "robustness/sample_pictures.h"

int main(int argc, char **argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <folder>\n", argv[0]);
        return 2;
    }
    const std::filesystem::path folder = argv[1];
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    for (const robust::SamplePicture &picture : robust::SamplePictures()) {
        zt::GdfWriter writer;
        writer.Raw(picture.bytes);
        const std::filesystem::path path = folder / (picture.name + ".gdf");
        if (!writer.Save(path.string())) {
            std::fprintf(stderr, "cannot write %s\n", path.string().c_str());
            return 1;
        }
    }
    return 0;
}
