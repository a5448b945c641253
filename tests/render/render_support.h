// Helpers of the player tests: building small recordings by hand, comparing
// rasters with a tolerance, and running the independent readers
// (pdftoppm, rsvg-convert).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "zplayers/canvas.h"
#include "zrecording/recording.h"
#include "support/files.h"
#include "zrender/cairo_player.h"

namespace rendertest {

using qzgdi::IntAttr;
using qzgdi::RealAttr;

// A recording made call by call, starting with a window.
class Picture {
public:
    explicit Picture(qzgdi::Rect window = {0, 0, 1000, 1000});
    Picture &Set(IntAttr attr, int32_t value);
    Picture &Set(RealAttr attr, double value);
    Picture &Palette(int32_t first, std::vector<qzgdi::Rgb> colors);
    Picture &Line(std::vector<DlPoint> points);
    Picture &Markers(std::vector<DlPoint> points);
    Picture &Bare(qzgdi::Marker which);
    Picture &Area(std::vector<std::vector<DlPoint>> figures);  // begin, figures split by close figure, end
    Picture &Box(double x0, double y0, double x1, double y1);   // a filled area
    Picture &Viewing(double x0, double y0, double x1, double y1);
    Picture &FullArc(DlPoint centre, int32_t x1, int32_t y1, int32_t x2, int32_t y2);
    Picture &Arc(DlPoint centre, DlPoint end1, DlPoint end2, DlPoint start, DlPoint end);
    Picture &Text(DlPoint at, std::string text);
    Picture &Fitted(double width, double height, DlPoint at, std::string text);
    Picture &Fonts(std::vector<std::string> names);
    Picture &Angle(double upX, double upY, double baseX, double baseY);
    Picture &Align(int32_t h, int32_t v);
    // One block of rows; `rows` are the padded bytes, top row first.
    Picture &Image(qzgdi::Rect rect, int32_t width, int32_t rows, int32_t depth, std::vector<uint8_t> bytes);
    Picture &Add(qzgdi::Record r);
    const qzgdi::Recording &recording() const { return rec_; }
    operator const qzgdi::Recording &() const { return rec_; }
    operator qzgdi::RecordSpan() const { return rec_.records(); }

private:
    qzgdi::Recording rec_;
};

constexpr uint32_t kWhite = 0xFFFFFFFF, kBlack = 0xFF000000, kRed = 0xFFFF0000, kBlue = 0xFF0000FF,
                   kGreen = 0xFF00FF00, kMagenta = 0xFFFF00FF;

// Largest channel difference between two pixels.
int ChannelDiff(uint32_t a, uint32_t b);

// Pixels of `r` in the box (inclusive) that differ from `colour` by more than
// `tolerance` in some channel.
int CountNot(const zrender::Raster &r, int x0, int y0, int x1, int y1, uint32_t colour, int tolerance = 8);
int CountNear(const zrender::Raster &r, int x0, int y0, int x1, int y1, uint32_t colour, int tolerance = 8);
// Pixels darker than mid-grey in every channel sum.
int CountDark(const zrender::Raster &r, int x0, int y0, int x1, int y1);

struct Diff {
    bool sameSize = false;
    int maxChannel = 0;    // largest channel difference
    long differing = 0;    // pixels differing by more than the per-pixel tolerance
};
Diff Compare(const zrender::Raster &a, const zrender::Raster &b, int pixelTolerance);

// Where test outputs go (created on demand).
std::string OutputDir();
// Writes `r` as PNG to `path`.
void WritePng(const zrender::Raster &r, const std::string &path);
// Writes `actual` and a diff image (differing pixels red) beside `name`.
void WriteFailure(const zrender::Raster &actual, const zrender::Raster &expected, const std::string &name);

zrender::Raster ReadPngFile(const std::string &path);
using zt::ReadBytes;
using zt::WriteFile;

// Rasterises with the independent readers; empty raster when the tool fails.
zrender::Raster RasterisePdf(const std::vector<uint8_t> &pdf, int width, int height, const std::string &name);
zrender::Raster RasteriseSvg(const std::vector<uint8_t> &svg, int width, int height, const std::string &name);
bool HaveTool(const std::string &tool);

}  // namespace rendertest
