// A tiny writer of GDF pictures for tests: header, optional symbol-set and
// attribute sections of the prologue, and drawing orders framed by their code.
//
//   zt::GdfWriter gdf;                       // 16-bit integer coordinates
//   gdf.Header(0, 0, 1000, 800);
//   gdf.Order(0xC1, gdf.Points({{0, 0}, {100, 100}}));
//   std::vector<uint8_t> bytes = gdf.Bytes();
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace zt {

using ByteString = std::vector<uint8_t>;

// Concatenates byte strings: Join({gdf.Point(1, 2), {0x05, 0x00}}).
ByteString Join(std::initializer_list<ByteString> parts);

class GdfWriter {
public:
    // floatFormat: coordinates as 4-byte IBM short floats, else 16-bit integers.
    explicit GdfWriter(bool floatFormat = false);

    bool FloatFormat() const { return floatFormat_; }
    int CoordSize() const { return floatFormat_ ? 4 : 2; }

    // Picture header 0x01 with the format byte and the window, written in the
    // file order x0 x1 y0 y1.
    GdfWriter &Header(double x0, double y0, double x1, double y1);
    // Picture header 0x01 with exactly these data bytes (length byte added).
    GdfWriter &RawHeader(const ByteString &data);

    // Symbol-set section: its opening entry, declarations, its end entry.
    GdfWriter &BeginSymbolSets();
    // A declaration record of 13 data bytes: identifier at byte 4, the name
    // (padded with blanks to 8 characters, translated to EBCDIC) at 5..12.
    GdfWriter &SymbolSet(uint8_t identifier, std::string_view name);
    // Attribute section: its opening entry, entries, its end entry.
    GdfWriter &BeginAttributes();
    // An attribute entry of the given type: code, n, section byte, type, data.
    GdfWriter &AttributeEntry(uint8_t type, const ByteString &entryData);
    // Picture-units entry 0x20 with the x factor a and the y factor b.
    GdfWriter &PictureUnits(double a, double b);
    // The end entry of either section (n = 2, type 0x7F).
    GdfWriter &EndSection();
    // A prologue record given as code byte, length byte and data.
    GdfWriter &Entry(uint8_t code, const ByteString &data);

    // A drawing order framed by its code: 0x00 alone; codes with bit 7 clear
    // and bit 3 set get exactly one data byte (0 when `data` is empty, the
    // first byte otherwise); every other code a length byte and the data.
    GdfWriter &Order(uint8_t code, const ByteString &data = {});
    // Bytes appended as they are (filler, truncated orders, ...).
    GdfWriter &Raw(const ByteString &bytes);

    // Coordinates in the picture's format.
    ByteString Value(double v) const;
    ByteString Values(std::initializer_list<double> values) const;
    ByteString Point(double x, double y) const;
    ByteString Points(std::initializer_list<std::pair<double, double>> points) const;

    const ByteString &Bytes() const { return bytes_; }
    // Writes the picture to a file; false when it cannot be written.
    bool Save(const std::string &path) const;

    // The encoders behind Value().
    static ByteString Int16(int v);
    static ByteString ShortFloat(double v);
    // ASCII to EBCDIC for names (letters, digits, blank and a few marks).
    static uint8_t ToEbcdic(char c);
    static ByteString ToEbcdic(std::string_view text);

private:
    bool floatFormat_;
    ByteString bytes_;
};

// Bars over the page (six unless told), each shaded with the next of six dot
// patterns: a metafile of some megabytes where every run of dots is a
// polygon; where the dots go row by row, about 40 kB a bar.
GdfWriter ShadedBars(int bars = 6);
// Two strings in a character cell far taller than the picture (no rasteriser
// can make their glyphs on a page some thousands of pixels wide), then one
// of an ordinary cell.
GdfWriter TextTooLargeToDraw();

}  // namespace zt
