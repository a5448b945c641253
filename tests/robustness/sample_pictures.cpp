/*
 * Builds six small pictures per coordinate format in memory, each a fixed sequence of orders. Each
 * builder takes its writer from Picture, which has already written the header, appends orders and
 * returns the finished bytes; the two with a prologue write and end its sections before the first
 * order. Order matters within a picture, because attribute orders apply to the drawing orders
 * after them. The builders share no state, and SamplePictures runs each of them once per format.
 */
#include "robustness/sample_pictures.h"

namespace robust {
namespace {

using zt::ByteString;
using zt::GdfWriter;
using zt::Join;

// Raster sizes are 16-bit integers in both formats, unlike points, so this takes no format
// argument.
ByteString Size16(int width, int height) { return Join({GdfWriter::Int16(width), GdfWriter::Int16(height)}); }

// Points in the samples stay within 0 to 1000 by 0 to 800, the extent given here.
GdfWriter Picture(bool floatFormat) {
    GdfWriter gdf(floatFormat);
    gdf.Header(0, 0, 1000, 800);
    return gdf;
}

ByteString Lines(bool floatFormat) {
    GdfWriter gdf = Picture(floatFormat);
    gdf.Order(0x0A, {2});
    gdf.Order(0x19, {3});
    gdf.Order(0xC1, gdf.Points({{10, 10}, {500, 10}, {500, 400}}));
    gdf.Order(0x81, gdf.Points({{20, 700}, {900, 700}}));
    gdf.Order(0x21, gdf.Point(100, 100));
    gdf.Order(0xA1, {0, 10, 10, 0, 0, 10});
    gdf.Order(0xE1, Join({gdf.Point(300, 300), {5, 5, 0, 0xF0}}));
    gdf.Order(0x18, {2});
    gdf.Order(0x29, {4});
    gdf.Order(0xC2, gdf.Points({{50, 50}, {60, 60}}));
    gdf.Order(0x82, gdf.Point(70, 70));
    // The set bits of the two mask bytes match the values that follow: 0xCC and 0x0C have 4 + 2 =
    // 6 bits for six values. Change both together.
    gdf.Order(0x24, Join({{0x00, 0x00}, {0xCC, 0x0C}, gdf.Values({0.5, 0, 0, 0.5, 10, 20})}));
    gdf.Order(0xC1, gdf.Points({{0, 0}, {100, 100}}));
    return gdf.Bytes();
}

ByteString Areas(bool floatFormat) {
    GdfWriter gdf = Picture(floatFormat);
    gdf.Order(0x28, {5});
    gdf.Order(0x68, {0xC0});
    gdf.Order(0xC1, gdf.Points({{100, 100}, {300, 100}, {300, 300}, {100, 300}}));
    // This triangle lies wholly inside the square before it and shares its area, so the fill has
    // to combine two outlines. Neither outline repeats its first point.
    gdf.Order(0xC1, gdf.Points({{150, 150}, {200, 150}, {200, 200}}));
    gdf.Order(0x60);
    gdf.Order(0x0D, {2});
    gdf.Order(0x0C, {4});
    gdf.Order(0x68, {0x80});
    gdf.Order(0xC7, Join({gdf.Point(500, 500), {0x40, 0x00}}));
    gdf.Order(0x60);
    gdf.Order(0x27, Join({{0x00, 0x3C}, gdf.Values({100, 900, 100, 700})}));
    gdf.Order(0xC1, gdf.Points({{0, 0}, {1000, 800}}));
    return gdf.Bytes();
}

ByteString Arcs(bool floatFormat) {
    GdfWriter gdf = Picture(floatFormat);
    gdf.Order(0xC7, Join({gdf.Point(200, 200), {0x50, 0x00}}));
    gdf.Order(0x22, gdf.Values({2, 1, 1, 0}));
    gdf.Order(0x87, {0x3C, 0x80});
    gdf.Order(0xC6, gdf.Points({{100, 250}, {200, 350}, {300, 250}}));
    gdf.Order(0x86, gdf.Points({{400, 150}, {500, 250}}));
    gdf.Order(0xC6, gdf.Points({{600, 50}, {700, 50}, {800, 50}}));
    return gdf.Bytes();
}

ByteString Text(bool floatFormat) {
    GdfWriter gdf = Picture(floatFormat);
    gdf.BeginSymbolSets();
    gdf.SymbolSet(1, "ADMUUARP");
    gdf.SymbolSet(2, "ADMUUKSF");
    // Ends the prologue section; the orders must come after it.
    gdf.EndSection();
    gdf.Order(0x33, gdf.Point(24, 40));
    gdf.Order(0x38, {2});
    gdf.Order(0xC3, Join({gdf.Point(40, 700), {0xC8, 0x85, 0x93, 0x93, 0x96}}));
    gdf.Order(0x34, gdf.Point(1, 1));
    gdf.Order(0x10, {2, 3});
    gdf.Order(0x36, Join({{0x00, 0x00}, gdf.Point(3, 10)}));
    gdf.Order(0x83, {0xC1, 0xC2, 0xC3});
    gdf.Order(0x03, gdf.Point(10, 12));
    gdf.Order(0x3F, {0});
    return gdf.Bytes();
}

ByteString Images(bool floatFormat) {
    GdfWriter gdf = Picture(floatFormat);
    gdf.Order(0xD1, Join({gdf.Point(50, 700), {0, 0}, Size16(16, 4), gdf.Point(450, 300)}));
    // One bit per pixel: a row 16 wide takes two bytes, and the declared height of 4 needs four
    // row orders.
    for (int row = 0; row < 4; ++row) gdf.Order(0x92, {0xF0, 0x0F});
    gdf.Order(0x93);
    gdf.Order(0x21, gdf.Point(500, 500));
    // Carries no position of its own, unlike 0xD1, so the point set just before places it.
    gdf.Order(0x91, Join({{0, 0}, Size16(8, 2)}));
    gdf.Order(0x92, {0xAA});
    gdf.Order(0x92, {0x55});
    gdf.Order(0x93);
    // Three rasters merged under the OR mix.
    gdf.Order(0x0C, {1});
    // Position and size stay the same in all three passes, since only matching rasters are merged.
    for (int plane = 0; plane < 3; ++plane) {
        gdf.Order(0xD1, Join({gdf.Point(550, 700), {0, 0}, Size16(8, 2), gdf.Point(950, 300)}));
        // The planes set different pixels: 0x80, 0x40, 0x20 here and 0x01, 0x02, 0x04 in the
        // second row. The cast is needed because braces reject narrowing from int.
        gdf.Order(0x92, {uint8_t(0x80 >> plane)});
        gdf.Order(0x92, {uint8_t(0x01 << plane)});
        gdf.Order(0x93);
    }
    return gdf.Bytes();
}

// Segments, calls and the attribute stack, behind a prologue.
ByteString Structure(bool floatFormat) {
    GdfWriter gdf = Picture(floatFormat);
    gdf.BeginAttributes();
    gdf.AttributeEntry(0x0C, {0x00});
    gdf.PictureUnits(2, 2);
    gdf.EndSection();
    const ByteString id{'S', 'E', 'G', '1'};
    gdf.Order(0x70, id);
    gdf.Order(0xC1, gdf.Points({{100, 100}, {200, 100}, {200, 200}}));
    gdf.Order(0x71);
    gdf.Order(0x4A, {2});
    gdf.Order(0x58, {2});
    gdf.Order(0x64, Join({{0x00, 0x00}, {0x00, 0x0C}, gdf.Values({300, 0})}));
    // The segment was ended before this call, so the call does not recurse; the id must equal the
    // one that opened it.
    gdf.Order(0x07, id);
    gdf.Order(0x09, {3});
    gdf.Order(0x77, {0});
    gdf.Order(0x51, {0x02, 0x80});
    gdf.Order(0x07, id);
    // Each 0x3F pops one entry of the attribute stack, before the last order draws.
    for (int i = 0; i < 6; ++i) gdf.Order(0x3F, {0});
    gdf.Order(0xC2, gdf.Points({{150, 400}}));
    return gdf.Bytes();
}

}  // namespace

std::vector<SamplePicture> SamplePictures() {
    std::vector<SamplePicture> pictures;
    for (bool floatFormat : {false, true}) {
        // The suffix keeps names distinct across formats, as in sample-lines-integer and
        // sample-lines-float.
        const std::string format = floatFormat ? "-float" : "-integer";
        pictures.push_back({"sample-lines" + format, Lines(floatFormat)});
        pictures.push_back({"sample-areas" + format, Areas(floatFormat)});
        pictures.push_back({"sample-arcs" + format, Arcs(floatFormat)});
        pictures.push_back({"sample-text" + format, Text(floatFormat)});
        pictures.push_back({"sample-images" + format, Images(floatFormat)});
        pictures.push_back({"sample-structure" + format, Structure(floatFormat)});
    }
    return pictures;
}

}  // namespace robust
