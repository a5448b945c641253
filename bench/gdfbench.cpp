// The benchmark's helper: writes realistic GDF pictures of a given size, and
// measures the lower bound (framing alone through the drawing library's file
// layer) and interpretation (ImportFile into a capture) in this process, and
// any other command's time and peak memory in a child.
//
//   gdfbench generate MB OUT.gdf [float]   a picture of about MB megabytes
//   gdfbench small COUNT DIR               COUNT small pictures in DIR
//   gdfbench area POINTS OUT.gdf           one shaded area of POINTS random border points
//   gdfbench shadings COUNT OUT.gdf        COUNT dot shadings, each over the whole page
//   gdfbench frame FILE                    framing only
//   gdfbench import FILE                   ImportFile into a capture, a callback that only answers
//   gdfbench walk FILE                     the same, then a walk into the do-nothing canvas
//   gdfbench records FILE                  the same, then the recording's bytes by kind of record
//   gdfbench host FILE                     ImportFile as a host makes it, the metafile handed over;
//                                          prints "seconds peak-KiB result metafile-bytes"
//   gdfbench cairo FILE WIDTH OUT.png      Cairo drawing the picture's primitives directly: the
//                                          PNG player's Cairo calls recorded once (untimed), then
//                                          replayed onto an image and written as PNG (timed)
//   gdfbench measure CMD [ARG...]          runs CMD; prints "seconds peak-KiB"
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#if defined(ZARED_BENCH_CAIRO)
#include <cairo.h>
#endif

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "qzgdi/dl.h"
#include "support/gdf_writer.h"
#include "zared/zared.h"
#include "zplatform/win32.h"
#include "zplayers/canvas.h"
#include "zrecording/capture.h"
#include "zplayers/null_canvas.h"
#if defined(ZARED_BENCH_CAIRO)
#include "zrender/cairo_player.h"
#endif

namespace {

using zt::ByteString;
using zt::GdfWriter;
using zt::Join;

ByteString Ebcdic(const std::string &text) { return GdfWriter::ToEbcdic(text); }

// A small deterministic generator, so every run draws the same pictures.
struct Random {
    uint32_t state;
    uint32_t Next() {
        state = state * 1664525u + 1013904223u;
        return state >> 8;
    }
    int Range(int low, int high) { return low + int(Next() % uint32_t(high - low + 1)); }
};

// One chart page: axes and polylines, relative lines, filled and shaded
// areas, markers, arcs, labels, pushed and popped attributes, calls of the
// symbol segment.
void ChartPage(GdfWriter &gdf, Random &random, const ByteString &symbol) {
    const double scale = gdf.FloatFormat() ? 0.1 : 1;
    auto P = [&](int x, int y) { return std::pair<double, double>{x * scale, y * scale}; };
    gdf.Order(0x0A, {7});
    gdf.Order(0xC1, gdf.Points({P(50, 700), P(50, 50), P(950, 50)}));
    for (int series = 0; series < 4; ++series) {
        gdf.Order(0x0A, {uint8_t(1 + series)});
        gdf.Order(0x18, {uint8_t(series % 4)});
        ByteString points;
        for (int i = 0; i < 24; ++i) {
            const ByteString p = gdf.Point(P(60 + i * 37, random.Range(60, 690)).first,
                                           P(0, random.Range(60, 690)).second);
            points.insert(points.end(), p.begin(), p.end());
        }
        gdf.Order(0xC1, points);
        gdf.Order(0x29, {uint8_t(series + 1)});
        gdf.Order(0xC2, ByteString(points.begin(), points.begin() + 8 * gdf.CoordSize()));
    }
    gdf.Order(0x18, {0});
    // Relative lines: a staircase from a given point, and on from there.
    ByteString steps;
    for (int i = 0; i < 20; ++i) {
        steps.push_back(uint8_t(random.Range(1, 20)));
        steps.push_back(uint8_t(int8_t(random.Range(-10, 10))));
    }
    gdf.Order(0xE1, Join({gdf.Point(P(100, 300).first, P(0, 300).second), steps}));
    gdf.Order(0xA1, steps);
    // Bars: shaded areas with their boundary.
    for (int bar = 0; bar < 8; ++bar) {
        const int x = 80 + bar * 110, h = random.Range(40, 600);
        gdf.Order(0x0A, {uint8_t(1 + bar % 7)});
        gdf.Order(0x28, {uint8_t(bar * 2 % 17)});
        gdf.Order(0x68, {0xC0});
        gdf.Order(0xC1, gdf.Points({P(x, 60), P(x + 80, 60), P(x + 80, 60 + h), P(x, 60 + h)}));
        gdf.Order(0x60);
    }
    // Arcs: a pie slice and a full circle.
    gdf.Order(0x0A, {4});
    gdf.Order(0x68, {0xC0});
    gdf.Order(0xC1, gdf.Points({P(800, 500), P(900, 500)}));
    gdf.Order(0x86, gdf.Points({P(870, 570), P(800, 600)}));
    gdf.Order(0x81, gdf.Point(P(800, 500).first, P(0, 500).second));
    gdf.Order(0x60);
    if (!gdf.FloatFormat()) gdf.Order(0xC7, Join({gdf.Point(300, 550), {0x28, 0x00}}));
    // Labels under pushed attributes.
    gdf.Order(0x4A, {2});
    gdf.Order(0x33, gdf.Point(P(14, 22).first, P(0, 22).second));
    for (int label = 0; label < 6; ++label)
        gdf.Order(0xC3, Join({gdf.Point(P(80 + label * 140, 30).first, P(0, 30).second),
                              Ebcdic("Label " + std::to_string(random.Range(0, 999)))}));
    gdf.Order(0x3F, {0});
    // The symbol, called twice.
    if (!symbol.empty()) {
        gdf.Order(0x07, symbol);
        gdf.Order(0x07, symbol);
    }
}

// A banded one-bit image: rows of a wide raster, one order each.
void BandedImage(GdfWriter &gdf, int width, int height) {
    const double scale = gdf.FloatFormat() ? 0.1 : 1;
    gdf.Order(0xD1, Join({gdf.Point(100 * scale, 700 * scale), {0, 0}, GdfWriter::Int16(width),
                          GdfWriter::Int16(height), gdf.Point(900 * scale, 100 * scale)}));
    const int rowBytes = (width + 7) / 8;
    for (int row = 0; row < height; ++row) {
        ByteString bits(static_cast<size_t>(rowBytes));
        for (int i = 0; i < rowBytes; ++i) bits[size_t(i)] = uint8_t((row / 8 + i) % 2 ? 0xAA : 0x55);
        gdf.Order(0x92, bits);
    }
    gdf.Order(0x93);
}

GdfWriter Picture(double megabytes, bool floatFormat, uint32_t seed) {
    GdfWriter gdf(floatFormat);
    const double scale = floatFormat ? 0.1 : 1;
    gdf.Header(0, 0, 1000 * scale, 750 * scale);
    gdf.BeginSymbolSets();
    gdf.SymbolSet(1, "ADMUUARP");
    gdf.SymbolSet(2, "ADMUUKSF");
    gdf.EndSection();
    // The symbol segment: a small framed cross.
    const ByteString symbol{'S', 'Y', 'M', '1'};
    gdf.Order(0x70, symbol);
    gdf.Order(0xC1, gdf.Points({{10 * scale, 10 * scale}, {40 * scale, 10 * scale}, {40 * scale, 40 * scale},
                                {10 * scale, 40 * scale}, {10 * scale, 10 * scale}}));
    gdf.Order(0xC1, gdf.Points({{10 * scale, 10 * scale}, {40 * scale, 40 * scale}}));
    gdf.Order(0x71);
    const size_t target = size_t(megabytes * 1024 * 1024);
    // About a tenth of the bytes are one large image, in the middle of the picture.
    const int imageHeight = int(std::min<size_t>(target / 10 / 250, 4000));
    Random random{seed};
    bool imageDone = imageHeight < 8;
    while (gdf.Bytes().size() < target) {
        ChartPage(gdf, random, symbol);
        if (!imageDone && gdf.Bytes().size() >= target / 2) {
            BandedImage(gdf, 2000, imageHeight);
            imageDone = true;
        }
    }
    return gdf;
}

// One shaded area whose border has `points` random points: a long path
// for the players to fill and stroke.
GdfWriter LargeArea(int points) {
    GdfWriter gdf(false);
    gdf.Header(0, 0, 1000, 750);
    Random random{7};
    gdf.Order(0x0A, {2});
    gdf.Order(0x28, {3});
    gdf.Order(0x68, {0xC0});
    ByteString run;
    bool first = true;
    for (int i = 0; i < points; ++i) {
        const ByteString p = gdf.Point(random.Range(0, 1000), random.Range(0, 750));
        run.insert(run.end(), p.begin(), p.end());
        if (run.size() == 60 * p.size() || i + 1 == points) {
            gdf.Order(first ? 0xC1 : 0x81, run);
            run.clear();
            first = false;
        }
    }
    gdf.Order(0x60);
    return gdf;
}

// Dot shadings over the whole page, one after another, the pattern
// changing from one to the next: a few bytes of input that shade the page
// many times over.
GdfWriter Shadings(int count) {
    GdfWriter gdf(false);
    gdf.Header(0, 0, 1000, 750);
    for (int i = 0; i < count; ++i) {
        gdf.Order(0x28, {uint8_t(1 + i % 7)});
        gdf.Order(0x68, {0xC0});
        gdf.Order(0xC1, gdf.Points({{0, 0}, {1000, 0}, {1000, 750}, {0, 750}}));
        gdf.Order(0x60);
    }
    return gdf;
}

double Seconds(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

long PeakKiB() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

// Frames every order as the filter does (header, one-byte orders, length
// byte and data, the filler), reading through DlOpenFile/DlReadBytes.
int Frame(const char *name) {
    const auto start = std::chrono::steady_clock::now();
    DlFile file = DlOpenFile(name, nullptr, DL_OPEN_READ);
    if (file == nullptr) return 1;
    uint8_t data[256];
    long orders = 0;
    uint8_t code = 0;
    while (DlReadBytes(file, &code, 1) == 1) {
        int length = 0;
        if (code == 0x00) {
            continue;
        } else if ((code & 0x80) == 0 && (code & 0x08) != 0) {
            length = 1;
        } else {
            uint8_t byte = 0;
            if (DlReadBytes(file, &byte, 1) != 1) break;
            length = byte;
        }
        if (DlReadBytes(file, data, length) != length) break;
        ++orders;
    }
    DlCloseFile(file);
    std::printf("%.4f %ld %ld\n", Seconds(start), PeakKiB(), orders);
    return 0;
}

int32_t ZARED_CALL OnlyAnswer(intptr_t, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t *) { return 0; }

enum class After { Nothing, Walk, Sizes };

// Bytes of the recording by kind of record (the variant's index): the calls,
// and the records that hold them (a packed record holds several calls).
void PrintSizes(qzgdi::RecordSpan records) {
    std::vector<size_t> bytes(std::variant_size_v<qzgdi::Record>), counts(bytes.size()), held(bytes.size());
    for (auto it = records.begin(); it != records.end(); ++it) {
        const size_t kind = it.index();
        ++counts[kind];
        if (it.part() != 0) continue;
        uint32_t size = 0;
        std::memcpy(&size, it.position(), sizeof size);
        bytes[kind] += size;
        ++held[kind];
    }
    std::printf("recording: %zu bytes\n", records.byteSize());
    for (size_t kind = 0; kind < bytes.size(); ++kind)
        if (counts[kind] != 0)
            std::printf("  kind %2zu: %9zu calls in %9zu records %11zu bytes\n", kind, counts[kind], held[kind],
                        bytes[kind]);
}

// The recording of a run: ImportFile into a capture whose callback only answers.
struct Imported {
    qzgdi::Capture capture;
    int32_t result = 0;
};

bool ImportInto(const char *name, Imported &imported) {
    void *setup = CreateSetup(nullptr, nullptr, nullptr, 0);
    if (setup == nullptr) return false;
    OutputDescriptor output{};
    output.callback = &OnlyAnswer;
    imported.capture.Attach(output, DL_CAPTURE_NO_METAFILE);
    ImportRequest request{};
    request.setupHandle = setup;
    request.output = &output;
    imported.result = ImportFile(0, "", "", name, &request);
    DestroySetup(setup);
    return true;
}

int Import(const char *name, After after) {
    const auto start = std::chrono::steady_clock::now();
    Imported imported;
    if (!ImportInto(name, imported)) return 1;
    qzgdi::Capture &capture = imported.capture;
    size_t items = 0;
    if (after == After::Sizes) PrintSizes(capture.Records());
    if (after == After::Walk) {
        qzgdi::style::NullCanvas canvas;
        if (!qzgdi::style::WalkPicture(capture.Records(), canvas))
            std::fprintf(stderr, "gdfbench: the walk ran out of memory\n");
        items = canvas.items();
    }
    std::printf("%.4f %ld %d %zu\n", Seconds(start), PeakKiB(), int(imported.result), items);
    return 0;
}

// The picture handed to a host: the metafile the drawing library makes at
// the close of the output, held by the host until it is deleted.
int ImportAsHost(const char *name) {
    const auto start = std::chrono::steady_clock::now();
    void *setup = CreateSetup(nullptr, nullptr, nullptr, 0);
    if (setup == nullptr) return 1;
    OutputDescriptor output{};
    output.callback = &OnlyAnswer;
    ImportRequest request{};
    request.setupHandle = setup;
    request.output = &output;
    const int32_t result = ImportFile(0, "", "", name, &request);
    DestroySetup(setup);
    auto *const metafile = static_cast<HENHMETAFILE>(output.picture.metafile);
    const UINT bytes = metafile != nullptr ? GetEnhMetaFileBits(metafile, 0, nullptr) : 0;
    std::printf("%.4f %ld %d %u\n", Seconds(start), PeakKiB(), int(result), unsigned(bytes));
    if (metafile != nullptr) DeleteEnhMetaFile(metafile);
    return 0;
}

#if defined(ZARED_BENCH_CAIRO)
int DrawDirectly(const char *name, int width, const char *out) {
    Imported imported;
    if (!ImportInto(name, imported)) return 1;
    zrender::RenderOptions options;
    options.width = width;
    int w = 0, h = 0;
    cairo_surface_t *recording = cairo_recording_surface_create(CAIRO_CONTENT_COLOR_ALPHA, nullptr);
    const std::string error = zrender::RenderCairoPixels(imported.capture.Records(), options, recording, &w, &h);
    if (!error.empty()) std::fprintf(stderr, "gdfbench: %s\n", error.c_str());
    const auto start = std::chrono::steady_clock::now();
    cairo_surface_t *image = cairo_image_surface_create(CAIRO_FORMAT_RGB24, w, h);
    cairo_t *cr = cairo_create(image);
    cairo_set_source_surface(cr, recording, 0, 0);
    cairo_paint(cr);
    cairo_destroy(cr);
    const bool written = cairo_surface_write_to_png(image, out) == CAIRO_STATUS_SUCCESS;
    const double seconds = Seconds(start);
    cairo_surface_destroy(image);
    cairo_surface_destroy(recording);
    std::printf("%.4f %ld %d\n", seconds, PeakKiB(), written ? 0 : 1);
    return written && error.empty() ? 0 : 1;
}
#else
int DrawDirectly(const char *, int, const char *) {
    std::fprintf(stderr, "gdfbench: built without Cairo\n");
    return 1;
}
#endif

int Measure(char **argv) {
    const auto start = std::chrono::steady_clock::now();
    const pid_t child = fork();
    if (child < 0) return 1;
    if (child == 0) {
        execvp(argv[0], argv);
        _exit(127);
    }
    int status = 0;
    rusage usage{};
    if (wait4(child, &status, 0, &usage) < 0) return 1;
    std::printf("%.4f %ld\n", Seconds(start), usage.ru_maxrss);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 1;
}

int Usage() {
    std::fprintf(stderr, "usage: gdfbench generate MB OUT [float] | small COUNT DIR | area POINTS OUT | frame FILE | import FILE |"
                         " shadings COUNT OUT | walk FILE | records FILE | host FILE | cairo FILE WIDTH OUT |"
                         " measure CMD [ARG...]\n");
    return 2;
}

}  // namespace

int main(int argc, char **argv) {
    if (argc < 3) return Usage();
    const std::string command = argv[1];
    if (command == "generate" && argc >= 4) {
        const bool floatFormat = argc >= 5 && std::strcmp(argv[4], "float") == 0;
        return Picture(std::atof(argv[2]), floatFormat, 1).Save(argv[3]) ? 0 : 1;
    }
    if (command == "small" && argc == 4) {
        const int count = std::atoi(argv[2]);
        for (int i = 0; i < count; ++i) {
            char name[64];
            std::snprintf(name, sizeof name, "/small-%04d.gdf", i);
            if (!Picture(0.004, i % 2 == 1, uint32_t(i + 1)).Save(argv[3] + std::string(name))) return 1;
        }
        return 0;
    }
    if (command == "area" && argc == 4) return LargeArea(std::atoi(argv[2])).Save(argv[3]) ? 0 : 1;
    if (command == "shadings" && argc == 4) return Shadings(std::atoi(argv[2])).Save(argv[3]) ? 0 : 1;
    if (command == "frame") return Frame(argv[2]);
    if (command == "import") return Import(argv[2], After::Nothing);
    if (command == "walk") return Import(argv[2], After::Walk);
    if (command == "records") return Import(argv[2], After::Sizes);
    if (command == "host") return ImportAsHost(argv[2]);
    if (command == "measure") return Measure(argv + 2);
    if (command == "cairo" && argc == 5) return DrawDirectly(argv[2], std::atoi(argv[3]), argv[4]);
    return Usage();
}
