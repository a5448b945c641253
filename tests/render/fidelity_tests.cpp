// The same picture from every output: the gallery and the corpus pictures
// drawn by each reader of our files (our SVG through rsvg-convert and
// through headless Chromium, our EMF through emf2svg-conv and rsvg-convert
// and played by GDI's PlayEnhMetaFile under Wine) and compared with the
// Cairo PNG.
//
// Readers anti-alias edges and place glyphs a little differently, so the
// comparison forgives one pixel: an inked pixel of either image matches when
// the other image has a pixel of nearly its colour within one pixel of it (a
// one-pixel dilation of the ink, colour by colour). What is left unmatched
// is counted against the inked pixels of both images. The figures of every
// picture and reader are printed; a picture over its reader's tolerance
// fails, with the reader's image, the PNG and a diff image (red: only in the PNG,
// blue: only in the reader's) written to the test output folder.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>

#include <unistd.h>

#include "gallery.h"
#include "render_support.h"
#include "support/conversion.h"
#include "support/temp_dir.h"
#include "zplayers/emf.h"
#include "zrender/cairo_player.h"
#include "zrender/svg_player.h"

namespace {

using namespace rendertest;

// 600 pixels wide; ZARED_FIDELITY_WIDTH asks for another width.
int Width() {
    const char *asked = std::getenv("ZARED_FIDELITY_WIDTH");
    const int width = asked ? std::atoi(asked) : 0;
    return width >= 16 && width <= 4000 ? width : 600;
}
// Channel difference within which two pixels count as the same colour:
// anti-aliased edge pixels are mixtures and need some room.
constexpr int kColourTolerance = 80;

struct Figures {
    long inked = 0;      // pixels inked in either image
    long unmatched = 0;  // of those, without a match in the other image
    double Percent() const { return inked ? 100.0 * double(unmatched) / double(inked) : 0; }
};

bool NearIn(const zrender::Raster &r, int x, int y, uint32_t colour) {
    for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx) {
            const int px = x + dx, py = y + dy;
            if (px < 0 || py < 0 || px >= r.width || py >= r.height) continue;
            if (ChannelDiff(r.At(px, py), colour) <= kColourTolerance) return true;
        }
    return false;
}

Figures CompareInk(const zrender::Raster &reference, const zrender::Raster &read, uint32_t page, zrender::Raster *diff) {
    Figures f;
    if (diff) *diff = reference;
    for (int y = 0; y < reference.height; ++y)
        for (int x = 0; x < reference.width; ++x) {
            const uint32_t a = reference.At(x, y), b = read.At(x, y);
            const bool inkA = ChannelDiff(a, page) > kColourTolerance, inkB = ChannelDiff(b, page) > kColourTolerance;
            uint32_t mark = 0xFFFFFFFF;
            if (inkA || inkB) {
                ++f.inked;
                const bool lost = inkA && !NearIn(read, x, y, a), extra = inkB && !NearIn(reference, x, y, b);
                if (lost || extra) ++f.unmatched;
                mark = lost ? kRed : extra ? kBlue : 0xFFD0D0D0;
            }
            if (diff) diff->pixels[size_t(y) * size_t(reference.width) + size_t(x)] = mark;
        }
    return f;
}

struct Subject {
    std::string name;
    qzgdi::Recording recording;
    bool screenLook = false;
};

std::vector<Subject> Subjects() {
    std::vector<Subject> subjects;
    for (GalleryPicture &g : Gallery()) {
        // The metafile player wants a picture begun, as the filter begins it.
        qzgdi::Recording begun{qzgdi::rec::BeginPicture{}};
        begun.Append(g.recording.records());
        subjects.push_back({g.name, std::move(begun), g.screenLook});
    }
    const std::filesystem::path corpus = std::filesystem::path(ZARED_SOURCE_DIR) / "tests/corpus";
    std::vector<std::filesystem::path> files;
    for (const auto &entry : std::filesystem::directory_iterator(corpus))
        if (entry.path().extension() == ".gdf") files.push_back(entry.path());
    std::sort(files.begin(), files.end());
    for (const auto &path : files) {
        zt::Conversion c = zt::ConvertFile(path.string());
        subjects.push_back({"corpus-" + path.stem().string(), std::move(c.recording), false});
    }
    return subjects;
}

zrender::RenderOptions OptionsFor(const Subject &s) {
    zrender::RenderOptions options;
    options.width = Width();
    if (s.screenLook) options.background = {0, 0, 0};
    return options;
}

// The metafile the filter hands its hosts, written beside the other test
// outputs; gives the file's name without its extension.
std::string WriteEmf(const Subject &s) {
    qzgdi::EmfOptions options;
    options.paperLook = !s.screenLook;
    const std::string base = OutputDir() + "/fidelity-" + s.name;
    WriteFile(base + ".emf", qzgdi::PlayEmf(s.recording, options));
    return base;
}

// The EMF read by emf2svg-conv, its SVG rasterised by rsvg-convert.
zrender::Raster ReadEmfThroughSvg(const Subject &s, int width, int height) {
    const std::string base = WriteEmf(s);
    const std::string cmd = "emf2svg-conv -i '" + base + ".emf' -o '" + base + ".emf.svg' > /dev/null 2>&1";
    if (std::system(cmd.c_str()) != 0) return {};
    return RasteriseSvg(zt::ReadBytes(base + ".emf.svg"), width, height, "fidelity-" + s.name + ".emf");
}

zrender::Raster ReadSvg(const Subject &s, int width, int height) {
    const zrender::RenderOutput svg = zrender::RenderSvg(s.recording, OptionsFor(s));
    if (!svg.ok()) return {};
    return RasteriseSvg(svg.bytes, width, height, "fidelity-" + s.name);
}

// Headless Chromium's screenshot of the SVG document, at its own size.
zrender::Raster ReadSvgInChromium(const Subject &s, int width, int height) {
    const zrender::RenderOutput svg = zrender::RenderSvg(s.recording, OptionsFor(s));
    if (!svg.ok()) return {};
    const std::string base = OutputDir() + "/fidelity-" + s.name + ".chromium";
    WriteFile(base + ".svg", svg.bytes);
    // The browser's sandbox cannot start as root (CI containers); the
    // document is our own output.
    const std::string sandbox = geteuid() == 0 ? " --no-sandbox" : "";
    const std::string cmd = "chromium --headless=new --disable-gpu --hide-scrollbars --force-device-scale-factor=1" +
                            sandbox + " --window-size=" + std::to_string(width) + "," + std::to_string(height) +
                            " --screenshot='" + base + ".png' 'file://" + base + ".svg' > /dev/null 2>&1";
    if (std::system(cmd.c_str()) != 0) return {};
    return ReadPngFile(base + ".png");
}

// The Windows program that plays metafiles into DIB sections
// (tests/windows/emf_player), named by the ctest fidelity_emf_under_wine once
// the Windows build is there.
std::string WineEmfPlayer() {
    const char *player = std::getenv("ZARED_WINE_EMF_PLAYER");
    return player && std::filesystem::exists(player) ? player : "";
}

// Every picture's EMF played by GDI's PlayEnhMetaFile under Wine, all in one
// run of the player, in a Wine prefix of its own (made for the run, removed
// after it) and at the size of the Cairo PNG.
std::vector<zrender::Raster> PlayEmfsUnderWine(const std::vector<Subject> &subjects,
                                               const std::vector<zrender::Raster> &pngs) {
    const zt::TempDir prefix("zared-wine-fidelity");
    std::string list;
    std::vector<std::string> outputs;
    for (size_t i = 0; i < subjects.size(); ++i) {
        const std::string base = WriteEmf(subjects[i]);
        outputs.push_back(base + ".wine.png");
        std::filesystem::remove(outputs.back());
        // Under Wine the Linux root is drive Z:.
        list += std::to_string(pngs[i].width) + "\t" + std::to_string(pngs[i].height) + "\tZ:" + base +
                ".emf\tZ:" + outputs.back() + "\n";
    }
    const std::string listFile = prefix.Write("pictures.txt", list);
    const std::string environment = "WINEPREFIX='" + prefix.PathOf("wine") +
                                    "' WINEARCH=win32 WINEDEBUG=-all WINEDLLOVERRIDES='mscoree=;mshtml='";
    const std::string cmd = environment + " wine '" + WineEmfPlayer() + "' 'Z:" + listFile + "' 2>&1";
    const int status = std::system(cmd.c_str());
    // Only the Wine server of this prefix is ended.
    (void)std::system((environment + " wineserver -k > /dev/null 2>&1").c_str());
    EXPECT_EQ(status, 0) << "the player under Wine failed";
    std::vector<zrender::Raster> read;
    for (const std::string &output : outputs)
        read.push_back(std::filesystem::exists(output) ? ReadPngFile(output) : zrender::Raster{});
    return read;
}

struct Reader {
    std::string name;
    std::vector<std::string> tools;
    double tolerancePercent;
    std::function<zrender::Raster(const Subject &, int, int)> read;
    // Pictures where the reader itself is at fault, with the allowance that
    // keeps anything else from hiding behind the fault.
    std::map<std::string, double> readerFaults = {};
    // Readers that are best started once read every picture at once instead.
    std::function<std::vector<zrender::Raster>(const std::vector<Subject> &, const std::vector<zrender::Raster> &)>
        readAll = {};
};

void CompareReader(const Reader &reader) {
    for (const std::string &tool : reader.tools)
        if (!HaveTool(tool)) GTEST_SKIP() << tool << " not installed";
    const std::vector<Subject> subjects = Subjects();
    std::vector<zrender::Raster> pngs;
    for (const Subject &s : subjects) {
        pngs.push_back(zrender::RenderRaster(s.recording, OptionsFor(s)));
        ASSERT_GT(pngs.back().width, 0) << s.name;
    }
    std::vector<zrender::Raster> readAll;
    if (reader.readAll) readAll = reader.readAll(subjects, pngs);
    for (size_t i = 0; i < subjects.size(); ++i) {
        const Subject &s = subjects[i];
        const zrender::Raster &png = pngs[i];
        const zrender::Raster read = reader.readAll ? readAll.at(i) : reader.read(s, png.width, png.height);
        ASSERT_EQ(read.width, png.width) << reader.name << " could not read " << s.name;
        ASSERT_EQ(read.height, png.height) << reader.name << " could not read " << s.name;
        const uint32_t page = s.screenLook ? kBlack : kWhite;
        zrender::Raster diff;
        const Figures f = CompareInk(png, read, page, &diff);
        std::printf("fidelity %-10s %-24s %6.2f %% of %ld inked pixels unmatched\n", reader.name.c_str(),
                    s.name.c_str(), f.Percent(), f.inked);
        // ZARED_FIDELITY_IMAGES=1 writes the images of every picture, to look at.
        const auto fault = reader.readerFaults.find(s.name);
        const double tolerance = fault != reader.readerFaults.end() ? fault->second : reader.tolerancePercent;
        if (f.Percent() > tolerance || std::getenv("ZARED_FIDELITY_IMAGES")) {
            const std::string base = OutputDir() + "/fidelity-" + s.name + "." + reader.name;
            WritePng(read, base + ".read.png");
            WritePng(png, base + ".expected.png");
            WritePng(diff, base + ".diff.png");
        }
        EXPECT_LE(f.Percent(), tolerance)
            << s.name << " read by " << reader.name << "; images written beside " << OutputDir();
    }
}

// Tolerances: beyond the forgiven pixel, readers place glyphs at their own
// sub-pixel positions and anti-alias their edges differently; text-heavy
// pictures at 600 pixels keep up to about 5 % of their inked pixels apart
// that way. Everything else matches to well under 1 %.
TEST(Fidelity, SvgThroughRsvgMatchesThePng) { CompareReader({"svg-rsvg", {"rsvg-convert"}, 6, ReadSvg}); }

TEST(Fidelity, SvgInChromiumMatchesThePng) {
    CompareReader({"svg-chromium", {"chromium"}, 6, ReadSvgInChromium});
}

TEST(Fidelity, EmfThroughEmf2svgMatchesThePng) {
    // emf2svg-conv ignores EMR_EXTTEXTOUTW's advances (dx) and the font's
    // width (lfWidth: narrow and fitted text), clips rotated text in the
    // text's own rotated frame, shifts rotated text off its baseline and
    // leaves out the opaque text cell; it ignores SetROP2 (OR and XOR mix).
    CompareReader({"emf-emf2svg",
                   {"emf2svg-conv", "rsvg-convert"},
                   3,
                   ReadEmfThroughSvg,
                   {{"text", 35}, {"corpus-text", 35}, {"images_mix", 15}}});
}

TEST(Fidelity, EmfUnderWineGdiMatchesThePng) {
    if (WineEmfPlayer().empty())
        GTEST_SKIP() << "run by the ctest fidelity_emf_under_wine, after the Windows build (MinGW-w64 and Wine, "
                        "scripts/install-deps.sh) has made emf_player.exe";
    CompareReader({"emf-wine", {"wine", "wineserver"}, 3, {}, {}, PlayEmfsUnderWine});
}

}  // namespace
