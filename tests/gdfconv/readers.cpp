/*
 * Decodes a PNG through Cairo, or hands an EMF, SVG or PDF to an outside converter and looks at
 * what that converter wrote. The three read-back functions share Check, which wants exit code 0
 * and then a marker text in the output, and an empty string means success. Each converted file is
 * written beside its input, under the input's path plus ".read".
 */
#include "readers.h"

#include <cairo.h>

#include <cstring>

#include "run_program.h"

namespace gdfconv_test {

Png ReadPng(const std::string &path) {
    Png png;
    cairo_surface_t *surface = cairo_image_surface_create_from_png(path.c_str());
    if (cairo_surface_status(surface) == CAIRO_STATUS_SUCCESS) {
        cairo_surface_flush(surface);
        png.ok = true;
        png.width = cairo_image_surface_get_width(surface);
        png.height = cairo_image_surface_get_height(surface);
        const unsigned char *data = cairo_image_surface_get_data(surface);
        const int stride = cairo_image_surface_get_stride(surface);
        uint32_t first = 0;
        // Cairo keeps each pixel as a 32-bit word in native byte order, so copying four bytes
        // gives the value whole, without an aligned cast.
        std::memcpy(&first, data, 4);
        png.corner = first;
        for (int y = 0; y < png.height && !png.hasInk; ++y) {
            for (int x = 0; x < png.width; ++x) {
                uint32_t pixel = 0;
                std::memcpy(&pixel, data + size_t(y) * size_t(stride) + size_t(x) * 4, 4);
                // Any differing bit counts. The break leaves only the row; the hasInk test in the
                // outer loop ends the scan.
                if (pixel != first) {
                    png.hasInk = true;
                    break;
                }
            }
        }
    }
    // Needed on failure too: Cairo then returns an error surface, not null.
    cairo_surface_destroy(surface);
    return png;
}

namespace {

std::string Check(const ProgramResult &run, const std::string &output, const std::string &mustHold) {
    if (run.exitCode != 0) return "exit " + std::to_string(run.exitCode) + ": " + run.err;
    if (ReadFile(output).find(mustHold) == std::string::npos) return "no " + mustHold + " in " + output;
    return {};
}

}  // namespace

std::string EmfReadsBack(const std::string &path) {
    const std::string svg = path + ".read.svg";
    return Check(RunProgram("emf2svg-conv", {"-i", path, "-o", svg}), svg, "<svg");
}

std::string SvgReadsBack(const std::string &path) {
    const std::string png = path + ".read.png";
    const auto run = RunProgram("rsvg-convert", {path, "-o", png});
    // The letters PNG stand in the file's signature, so a file cut short would pass Check;
    // decoding it settles the matter.
    if (auto error = Check(run, png, "PNG"); !error.empty()) return error;
    return ReadPng(png).ok ? "" : "rsvg-convert made no readable PNG";
}

std::string PdfReadsBack(const std::string &path) {
    const std::string prefix = path + ".read";
    // With -singlefile the tool adds ".png" to the prefix and no page number.
    const auto run = RunProgram("pdftoppm", {"-png", "-r", "24", "-singlefile", path, prefix});
    return Check(run, prefix + ".png", "PNG");
}

}  // namespace gdfconv_test
