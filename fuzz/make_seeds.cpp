// Writes a fuzz target's seed corpus into the folder given:
//   gdf_fuzz_seeds <folder>            the robustness tests' sample pictures
//   gdf_fuzz_seeds <folder> entry      each sample behind each entry-point choice
//   gdf_fuzz_seeds <folder> profile    profiles with colours and font
//                                      substitutions, with and without a picture
//   gdf_fuzz_seeds <folder> segments   segment counts and call patterns
//   gdf_fuzz_seeds <folder> containers  pictures in records with descriptor words and TRANSMIT files
//   gdf_fuzz_seeds <folder> render [picture files...]
//                                      the samples and the files given, each
//                                      behind page settings of its own
#include <cstdio>
#include <iterator>
#include <filesystem>
#include <string>
#include <vector>

#include "robustness/sample_pictures.h"
#include "support/container_writer.h"
#include "support/files.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Reports a failure on stderr and returns false instead of stopping, so the caller can go on with
// the remaining seeds and still remember that one was lost.
bool Save(const std::filesystem::path &path, const Bytes &bytes) {
    zt::GdfWriter writer;
    writer.Raw(bytes);
    if (writer.Save(path.string())) return true;
    std::fprintf(stderr, "cannot write %s\n", path.string().c_str());
    return false;
}

// Works on a copy of the first part, so a prefix used for several seeds, such as a profile's
// length and text, stays as it was.
Bytes Concat(const Bytes &a, const Bytes &b) {
    Bytes joined = a;
    joined.insert(joined.end(), b.begin(), b.end());
    return joined;
}

// Takes the characters only, without a terminating null, so the size is exactly the length that
// the profile seeds announce.
Bytes Text(const std::string &text) { return Bytes(text.begin(), text.end()); }

// The first text is a regular profile. The second varies the quoting, the blanks around the comma
// and a comma inside a quoted name. In the third, the mode is written Main but its section main,
// one colour value needs more than 32 bits, others carry a sign, and the font line has no name
// before its comma.
const char *const kProfiles[] = {
    "[vx_gdf]\n~Mode=Screen\n[Screen]\nDriver=display\nColorTableSource=PROFILE\n"
    "Color[000]=(255, 0, 0), \"Red\"\nColor[001]=(0, 255, 0), \"Green\"\n"
    "Font[001]=ADMUUARP , \"Swiss:Helvetica\"\nFont[002]=ADMUUKSF , \"Roman:Times\"\n",
    "[vx_gdf]\n~Mode=M\n[M]\nDriver=x\nColorTableSource=FILE\nFont[001]=\"Quoted\" , \"F\"\n"
    "Font[002]=ADMUUARP,\"NoBlank\"\nFont[003]=ADMUUKSF , \"A,B\"\n",
    "[vx_gdf]\n~Mode=Main\n[main]\nDriver=\"quoted driver\"\nColor[000]=(1,2,3)\n"
    "Color[001]=(999999999999, -5, +7), \"Wrapped\"\nFont[001]= , \"\"\n",
};

// The render target's leading bytes (fuzz/render_target.cpp): page widths and
// heights from 1 to 256 pixels, each look, page colour and dpi, with and
// without PostScript.
Bytes RenderSettings(size_t n) {
    // Three bytes each, as SettingsOf reads them. For example 0x3F, 0x2F, 0x00 is a page of 64 x
    // 48 pixels, white, at 96 dpi. With 0x80 the 64-pixel width is even and gives EPS, while 0x40,
    // 0x20, 0x95 is 65 pixels wide and gives plain PostScript, on a black page with the paper look
    // at 72 dpi.
    static const Bytes kSettings[] = {
        {0x3F, 0x2F, 0x00}, {0x00, 0x00, 0x01}, {0xFF, 0xFF, 0x06}, {0x0F, 0x7F, 0x13},
        {0x7F, 0x0F, 0x29}, {0xFF, 0x00, 0x3E}, {0x1F, 0x1F, 0x42}, {0x9F, 0x5F, 0x07},
        {0x3F, 0x3F, 0x80}, {0x40, 0x20, 0x95},
    };
    // Wraps around, so any count of pictures is served: the eleventh gets the first settings
    // again.
    return kSettings[n % std::size(kSettings)];
}

}  // namespace

int main(int argc, char **argv) {
    // Only render takes arguments after the target name. The count is tested first, so argv[2] is
    // read only when it exists.
    if (argc < 2 || (argc > 3 && std::string(argv[2]) != "render")) {
        std::fprintf(stderr, "usage: %s <folder> [entry|profile|segments|containers|render [pictures...]]\n", argv[0]);
        return 2;
    }
    const std::filesystem::path folder = argv[1];
    const std::string target = argc >= 3 ? argv[2] : "gdf";
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    const std::vector<robust::SamplePicture> samples = robust::SamplePictures();
    // Gathered with &= below, which does not short-circuit: every seed is attempted even after one
    // has failed.
    bool ok = true;
    if (target == "gdf") {
        for (const robust::SamplePicture &picture : samples) ok &= Save(folder / (picture.name + ".gdf"), picture.bytes);
    } else if (target == "entry") {
        // Bit fields as EntryTarget reads them: 0x0D is ImportGR with an option block that refuses
        // imports, 0x12 is ImportCB with host data, 0x47 is ImportEmbeddedGR with an option block
        // and an output name.
        const uint8_t choices[] = {0x00, 0x01, 0x05, 0x0D, 0x02, 0x12, 0x26, 0x03, 0x47};
        for (uint8_t choice : choices) {
            for (const robust::SamplePicture &picture : samples) {
                char name[64];
                std::snprintf(name, sizeof name, "%02x-", choice);
                // The braces make a vector of one byte, the choice that EntryTarget takes off the
                // front. The hexadecimal prefix in the name keeps the same sample's files apart.
                ok &= Save(folder / (name + picture.name + ".gdf"), Concat({choice}, picture.bytes));
            }
        }
    } else if (target == "profile") {
        int n = 0;
        for (const char *profile : kProfiles) {
            const Bytes text = Text(profile);
            // Big-endian, as ProfileTarget reads it: a text of 300 bytes gives 0x01, 0x2C.
            const Bytes length = {uint8_t(text.size() >> 8), uint8_t(text.size())};
            // With nothing after the text, ProfileTarget converts its own default picture.
            ok &= Save(folder / ("profile-" + std::to_string(n) + ".bin"), Concat(length, text));
            for (const robust::SamplePicture &picture : samples) {
                // A prefix test: only the samples whose names begin with sample-text are paired
                // with the profiles.
                if (picture.name.rfind("sample-text", 0) != 0) continue;
                ok &= Save(folder / ("profile-" + std::to_string(n) + "-" + picture.name + ".bin"),
                           Concat(Concat(length, text), picture.bytes));
            }
            ++n;
        }
    } else if (target == "segments") {
        const Bytes seeds[] = {
            {0x00, 0x00, 0x00},
            {0x01, 0xFF, 0x00, 0x02, 0xC1, 0x00, 0x00, 0x00, 0x00, 0x05, 0x00, 0x64},
            {0x00, 0x10, 0x01, 'S', 'E', 'G', '1', 0x02, 0x3F, 0x00, 'S', 'E', 'G', '1', 0x00, 0x00},
        };
        int n = 0;
        for (const Bytes &seed : seeds) ok &= Save(folder / ("segments-" + std::to_string(n++) + ".bin"), seed);
    } else if (target == "containers") {
        // Sample pictures in each kind of container, a few to a library.
        std::vector<zt::Member> members;
        for (size_t i = 0; i < samples.size() && i < 3; ++i) {
            const robust::SamplePicture &picture = samples[i];
            members.push_back({"PIC" + std::to_string(i), {i == 0 ? "ALIAS" : ""}, picture.bytes});
            // The initialiser above always makes one alias, an empty one for later members.
            // Clearing it leaves PIC0 with ALIAS and the others with none.
            if (i != 0) members.back().aliases.clear();
            ok &= Save(folder / ("rdw-" + picture.name + ".bin"), zt::WithDescriptorWords(picture.bytes, 80, false));
            ok &= Save(folder / ("bdw-" + picture.name + ".bin"), zt::WithDescriptorWords(picture.bytes, 120, true));
            ok &= Save(folder / ("xmit-" + picture.name + ".bin"), zt::XmitSequential(picture.bytes));
        }
        // Written after the loop because a library holds all the members gathered there.
        ok &= Save(folder / "xmit-library.bin", zt::XmitLibrary(members));
        ok &= Save(folder / "xmit-library-vb.bin", zt::XmitLibrary(members, {.segmentData = 40, .variable = true, .lrecl = 100}));
    } else if (target == "render") {
        size_t n = 0;
        for (const robust::SamplePicture &picture : samples) {
            ok &= Save(folder / ("render-" + picture.name + ".bin"), Concat(RenderSettings(n++), picture.bytes));
        }
        // The count n runs on from the samples, so the files given continue through the settings
        // rather than starting again at the first.
        for (int i = 3; i < argc; ++i) {
            const std::filesystem::path path = argv[i];
            const Bytes bytes = zt::ReadBytes(path);
            // An empty file is treated like an unreadable one: it is reported and passed over, the
            // exit code becomes 1, and no settings are used up.
            if (bytes.empty()) {
                std::fprintf(stderr, "cannot read %s\n", argv[i]);
                ok = false;
                continue;
            }
            ok &= Save(folder / ("render-" + path.stem().string() + ".bin"), Concat(RenderSettings(n++), bytes));
        }
    } else {
        std::fprintf(stderr, "unknown target %s\n", target.c_str());
        return 2;
    }
    // 1 means that at least one seed could not be read or written, while 2 is kept for a wrong
    // command line.
    return ok ? 0 : 1;
}
