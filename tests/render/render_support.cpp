/*
 * Turns chained calls into a recording, and turns what the players produce back into rasters that
 * tests can measure. Picture's calls end in Add(), so records stand in the order of the calls.
 * CountNot(), CountNear() and Compare() rest on ChannelDiff(), which leaves alpha out. The two
 * readers write a document under OutputDir(), run a command-line tool on it and decode the PNG it
 * leaves, with an empty raster for a failed command.
 */
#include "render_support.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

#include <gtest/gtest.h>

namespace rendertest {

using namespace qzgdi;

namespace {
// Leaves the process without the font caches, so that leak checks stay meaningful.
struct ReleaseCachesAtExit final : ::testing::Environment {
    void TearDown() override { zrender::ReleaseRenderCaches(); }
};
// Runs during static initialisation, before the tests start. GoogleTest takes ownership of the
// environment, so it must not be deleted here.
[[maybe_unused]] ::testing::Environment *const kReleaseCaches =
    ::testing::AddGlobalTestEnvironment(new ReleaseCachesAtExit);
}  // namespace

Picture::Picture(Rect window) { rec_.push_back(rec::SetWindow{window}); }
Picture &Picture::Add(Record r) {
    rec_.push_back(std::move(r));
    return *this;
}
Picture &Picture::Set(IntAttr attr, int32_t value) { return Add(rec::SetInt{attr, value}); }
Picture &Picture::Set(RealAttr attr, double value) { return Add(rec::SetReal{attr, value}); }
Picture &Picture::Palette(int32_t first, std::vector<Rgb> colors) { return Add(rec::SetPalette{first, std::move(colors)}); }
Picture &Picture::Line(std::vector<DlPoint> points) { return Add(rec::Polyline{std::move(points)}); }
Picture &Picture::Markers(std::vector<DlPoint> points) { return Add(rec::Polymarker{std::move(points)}); }
Picture &Picture::Bare(Marker which) { return Add(rec::Bare{which}); }
// Two figures give BeginArea, Line, CloseFigure, Line, EndArea. Without the CloseFigure between
// them the walker would join both lines into one figure; the last figure is left for EndArea to
// close.
Picture &Picture::Area(std::vector<std::vector<DlPoint>> figures) {
    Bare(Marker::BeginArea);
    for (size_t i = 0; i < figures.size(); ++i) {
        if (i) Bare(Marker::CloseFigure);
        Line(figures[i]);
    }
    return Bare(Marker::EndArea);
}
// The corners go round the box in order, and the first is not repeated because the area closes the
// figure.
Picture &Picture::Box(double x0, double y0, double x1, double y1) {
    return Area({{{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}}});
}
Picture &Picture::Viewing(double x0, double y0, double x1, double y1) {
    return Add(rec::SetViewingWindow{{x0, y0, x1, y1}});
}
Picture &Picture::FullArc(DlPoint centre, int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
    return Add(rec::FullArc{centre, {x1, y1, x2, y2}});
}
Picture &Picture::Arc(DlPoint centre, DlPoint end1, DlPoint end2, DlPoint start, DlPoint end) {
    return Add(rec::Arc{centre, end1, end2, start, end});
}
Picture &Picture::Text(DlPoint at, std::string text) { return Add(rec::Text{at, 1, std::move(text)}); }
Picture &Picture::Fitted(double width, double height, DlPoint at, std::string text) {
    return Add(rec::TextFitted{width, height, at, 1, std::move(text)});
}
Picture &Picture::Fonts(std::vector<std::string> names) { return Add(rec::DeclareFonts{std::move(names)}); }
Picture &Picture::Angle(double upX, double upY, double baseX, double baseY) {
    return Add(rec::SetCharAngle{upX, upY, baseX, baseY});
}
Picture &Picture::Align(int32_t h, int32_t v) { return Add(rec::SetTextAlignment{h, v}); }
// One ImageRows covers the whole rectangle; an image in several bands has to be built with Add().
// The byte count is not checked here: 16 one-bit pixels take 2 bytes, padded to 4, so 16 rows need
// 64.
Picture &Picture::Image(Rect rect, int32_t width, int32_t rows, int32_t depth, std::vector<uint8_t> bytes) {
    Add(rec::BeginImage{rect, width, rows, depth, 0, 1, 3, 0});
    Add(rec::ImageRows{rect, width, rows, depth, 1, std::move(bytes)});
    return Bare(Marker::EndImage);
}

int ChannelDiff(uint32_t a, uint32_t b) {
    int d = 0;
    // Shifts 0, 8 and 16 skip the alpha byte. 0xFFFF0000 against 0xFFF00008 differs by 15 in red
    // and 8 in blue, which gives 15.
    for (int shift = 0; shift <= 16; shift += 8)
        d = std::max(d, std::abs(int((a >> shift) & 0xFF) - int((b >> shift) & 0xFF)));
    return d;
}

namespace {
// Clips the inclusive box to the raster, so a box that lies outside it, or is reversed, counts 0.
template <class F>
int CountIf(const zrender::Raster &r, int x0, int y0, int x1, int y1, F f) {
    int n = 0;
    for (int y = std::max(0, y0); y <= std::min(r.height - 1, y1); ++y)
        for (int x = std::max(0, x0); x <= std::min(r.width - 1, x1); ++x)
            if (f(r.At(x, y))) ++n;
    return n;
}
}  // namespace

int CountNot(const zrender::Raster &r, int x0, int y0, int x1, int y1, uint32_t colour, int tolerance) {
    return CountIf(r, x0, y0, x1, y1, [&](uint32_t p) { return ChannelDiff(p, colour) > tolerance; });
}
int CountNear(const zrender::Raster &r, int x0, int y0, int x1, int y1, uint32_t colour, int tolerance) {
    return CountIf(r, x0, y0, x1, y1, [&](uint32_t p) { return ChannelDiff(p, colour) <= tolerance; });
}
int CountDark(const zrender::Raster &r, int x0, int y0, int x1, int y1) {
    // The three channels are summed against 384, so pure red (255) counts as dark and pure yellow
    // (510) does not.
    return CountIf(r, x0, y0, x1, y1,
                   [](uint32_t p) { return ((p >> 16) & 0xFF) + ((p >> 8) & 0xFF) + (p & 0xFF) < 3 * 128; });
}

Diff Compare(const zrender::Raster &a, const zrender::Raster &b, int pixelTolerance) {
    Diff d;
    // Two empty rasters do not count as the same size, so two failed reads cannot pass as equal.
    // On a mismatch `differing` stays 0, so callers must check `sameSize` as well.
    d.sameSize = a.width == b.width && a.height == b.height && a.width > 0 && a.height > 0;
    if (!d.sameSize) return d;
    for (size_t i = 0; i < a.pixels.size(); ++i) {
        const int c = ChannelDiff(a.pixels[i], b.pixels[i]);
        d.maxChannel = std::max(d.maxChannel, c);
        if (c > pixelTolerance) ++d.differing;
    }
    return d;
}

std::string OutputDir() {
    const std::string dir = std::string(ZARED_BINARY_DIR) + "/test-output/render";
    std::filesystem::create_directories(dir);
    return dir;
}


zrender::Raster ReadPngFile(const std::string &path) { return zrender::DecodePng(ReadBytes(path)); }

void WritePng(const zrender::Raster &r, const std::string &path) { WriteFile(path, zrender::EncodePng(r)); }

void WriteFailure(const zrender::Raster &actual, const zrender::Raster &expected, const std::string &name) {
    const std::string base = OutputDir() + "/" + name;
    WritePng(actual, base + ".actual.png");
    // The actual image is already written by now; a pixel diff needs equal sizes.
    if (actual.width != expected.width || actual.height != expected.height) return;
    zrender::Raster diff = actual;
    // Marks every difference above 0, including those the caller's tolerance accepts.
    for (size_t i = 0; i < diff.pixels.size(); ++i)
        diff.pixels[i] = ChannelDiff(actual.pixels[i], expected.pixels[i]) > 0 ? kRed : 0xFFFFFFFF;
    WritePng(diff, base + ".diff.png");
}

// The name goes into the shell command unquoted, so pass a plain command name.
bool HaveTool(const std::string &tool) {
    return std::system(("command -v " + tool + " > /dev/null 2>&1").c_str()) == 0;
}

zrender::Raster RasterisePdf(const std::vector<uint8_t> &pdf, int width, int height, const std::string &name) {
    const std::string base = OutputDir() + "/" + name;
    WriteFile(base + ".pdf", pdf);
    // With -singlefile the tool adds only ".png" to the output name, with no page number. Scaling
    // to the given width and height lets Compare() accept the result.
    const std::string cmd = "pdftoppm -png -singlefile -scale-to-x " + std::to_string(width) + " -scale-to-y " +
                            std::to_string(height) + " '" + base + ".pdf' '" + base + ".pdf-read' 2> /dev/null";
    // The status is checked before reading, or a PNG left by an earlier run under the same name
    // could be taken for this result.
    if (std::system(cmd.c_str()) != 0) return {};
    return ReadPngFile(base + ".pdf-read.png");
}

zrender::Raster RasteriseSvg(const std::vector<uint8_t> &svg, int width, int height, const std::string &name) {
    const std::string base = OutputDir() + "/" + name;
    WriteFile(base + ".svg", svg);
    // Unlike pdftoppm, this tool takes the full output file name, extension included.
    const std::string cmd = "rsvg-convert -w " + std::to_string(width) + " -h " + std::to_string(height) + " -o '" +
                            base + ".svg-read.png' '" + base + ".svg' 2> /dev/null";
    if (std::system(cmd.c_str()) != 0) return {};
    return ReadPngFile(base + ".svg-read.png");
}

}  // namespace rendertest
