// Reviewed reference images of the gallery, and the other outputs (PDF read
// back by pdftoppm, SVG read back by rsvg-convert) compared with the PNG.
//
// To refresh the references after a reviewed change, run the tests with
// ZARED_UPDATE_REFERENCES=1: the images are written into
// tests/render/references/ (look at every one before committing it).
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "gallery.h"
#include "render_support.h"
#include "zrender/cairo_player.h"
#include "zrender/pdf_player.h"
#include "zrender/svg_player.h"

namespace {

using namespace rendertest;

zrender::RenderOptions OptionsFor(const GalleryPicture &g) {
    zrender::RenderOptions options;
    options.dpi = 96;
    if (g.screenLook) options.background = {0, 0, 0};
    return options;
}

std::string ReferencePath(const std::string &name) {
    return std::string(ZARED_SOURCE_DIR) + "/tests/render/references/" + name + ".png";
}

// Passes when at most `maxDiffering` pixels differ by more than `pixelTolerance`.
void ExpectClose(const zrender::Raster &actual, const zrender::Raster &expected, int pixelTolerance,
                 long maxDiffering, const std::string &name) {
    const Diff d = Compare(actual, expected, pixelTolerance);
    const bool ok = d.sameSize && d.differing <= maxDiffering;
    if (!ok) WriteFailure(actual, expected, name);
    EXPECT_TRUE(d.sameSize) << name << ": " << actual.width << "x" << actual.height << " against " << expected.width
                            << "x" << expected.height;
    EXPECT_LE(d.differing, maxDiffering) << name << ": largest channel difference " << d.maxChannel
                                         << "; output and diff written to " << OutputDir();
}

TEST(References, PngMatchesTheReviewedImages) {
    const bool update = std::getenv("ZARED_UPDATE_REFERENCES") != nullptr;
    for (const GalleryPicture &g : Gallery()) {
        const zrender::RenderOutput png = zrender::RenderCairo(g.recording, zrender::CairoFormat::Png, OptionsFor(g));
        ASSERT_TRUE(png.ok()) << png.error;
        const zrender::Raster actual = zrender::DecodePng(png.bytes);
        if (update) WriteFile(ReferencePath(g.name), png.bytes);
        const zrender::Raster expected = ReadPngFile(ReferencePath(g.name));
        ASSERT_GT(expected.width, 0) << "no reference " << ReferencePath(g.name);
        // Small tolerance for rasteriser rounding between library versions.
        ExpectClose(actual, expected, 24, 40, g.name);
    }
}

TEST(References, PdfReadBackMatchesThePng) {
    if (!HaveTool("pdftoppm")) GTEST_SKIP() << "pdftoppm not installed";
    for (const GalleryPicture &g : Gallery()) {
        const zrender::Raster png = zrender::RenderRaster(g.recording, OptionsFor(g));
        const zrender::RenderOutput pdf = zrender::RenderPdf(g.recording, OptionsFor(g));
        ASSERT_TRUE(pdf.ok()) << pdf.error;
        ASSERT_EQ(std::string(pdf.bytes.begin(), pdf.bytes.begin() + 5), "%PDF-");
        const zrender::Raster read = RasterisePdf(pdf.bytes, png.width, png.height, g.name);
        ASSERT_GT(read.width, 0) << "pdftoppm failed on " << g.name;
        // Another rasteriser: edges anti-aliased differently, text hinted differently.
        ExpectClose(read, png, 96, png.width * png.height / 25, g.name + ".pdf");
    }
}

TEST(References, SvgReadBackMatchesThePng) {
    if (!HaveTool("rsvg-convert")) GTEST_SKIP() << "rsvg-convert not installed";
    for (const GalleryPicture &g : Gallery()) {
        const zrender::Raster png = zrender::RenderRaster(g.recording, OptionsFor(g));
        const zrender::RenderOutput svg = zrender::RenderSvg(g.recording, OptionsFor(g));
        ASSERT_TRUE(svg.ok()) << svg.error;
        const zrender::Raster read = RasteriseSvg(svg.bytes, png.width, png.height, g.name);
        ASSERT_GT(read.width, 0) << "rsvg-convert failed on " << g.name;
        ExpectClose(read, png, 96, png.width * png.height / 25, g.name + ".svg");
    }
}

}  // namespace
