// Independent readers of the converter's outputs: each says whether a file
// reads back as what it claims to be, and a little of what it holds.
#pragma once

#include <cstdint>
#include <string>

namespace gdfconv_test {

struct Png {
    bool ok = false;
    int width = 0, height = 0;
    bool hasInk = false; // some pixel differs from the top-left one
    uint32_t corner = 0; // the top-left pixel, 0xAARRGGBB
};
// Decoded with Cairo's PNG reader.
Png ReadPng(const std::string &path);

// emf2svg-conv turns it into an SVG document; empty string when it reads, else why not.
std::string EmfReadsBack(const std::string &path);
// rsvg-convert rasterises it.
std::string SvgReadsBack(const std::string &path);
// pdftoppm rasterises its first page.
std::string PdfReadsBack(const std::string &path);

}  // namespace gdfconv_test
