// libFuzzer target of the profile: its text is read by CreateSetup (mode
// section, colour table, font substitutions) and the substitutions are then
// applied to the symbol sets of a picture.
//   bytes 0-1  the length of the profile text (big-endian, cut to what there is)
//   then       the profile text, then the picture
// An input without a picture of its own converts a picture that declares two
// symbol sets, so that the font substitutions are always consulted.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "fuzz_support.h"
#include "targets.h"
#include "support/gdf_writer.h"

namespace {

// Two symbol sets declared, and text in the second.
const std::vector<uint8_t> &DefaultPicture() {
    static const std::vector<uint8_t> picture = [] {
        zt::GdfWriter gdf;
        gdf.Header(0, 0, 1000, 800);
        gdf.BeginSymbolSets().SymbolSet(1, "ADMUUARP").SymbolSet(2, "ADMUUKSF").EndSection();
        gdf.Order(0x38, {2});
        gdf.Order(0xC3, zt::Join({gdf.Point(40, 700), {0xC8, 0x85, 0x93, 0x93, 0x96}}));
        return gdf.Bytes();
    }();
    return picture;
}

}  // namespace

int fuzz::ProfileTarget(const uint8_t *data, size_t size) {
    static const fuzz::ScratchFile profile(".ini");
    if (size < 2) return 0;
    size_t profileSize = size_t(data[0]) << 8 | data[1];
    if (profileSize > size - 2) profileSize = size - 2;
    if (!profile.Write(data + 2, profileSize)) return 0;

    void *setup = CreateSetup(nullptr, profile.Path().c_str(), nullptr, 0);
    if (setup == nullptr) return 0;
    const uint8_t *picture = data + 2 + profileSize;
    size_t pictureSize = size - 2 - profileSize;
    if (pictureSize < 2) {
        picture = DefaultPicture().data();
        pictureSize = DefaultPicture().size();
    }
    fuzz::ConvertMemoryBlock(setup, picture, pictureSize);
    DestroySetup(setup);
    return 0;
}
