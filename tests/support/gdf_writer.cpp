/*
 * Builds a GDF file in memory, piece by piece, in the order of the calls. Sections, header and
 * framed orders pass through Entry, which puts a code and a length byte before the data, while Raw
 * adds bytes unframed. The number format chosen at construction decides how Value, and with it
 * Point and Points, encodes coordinates, so operands should come from the same writer that
 * receives them. The two functions at the end assemble ready-made pictures.
 */
#include "support/gdf_writer.h"

#include <cmath>
#include <fstream>

#include "gdf/order_codes.h"

namespace zt {

namespace {

constexpr uint8_t kSectionCode = 0x02;
constexpr uint8_t kSymbolSetSection = 0x01;
constexpr uint8_t kAttributeSection = 0x02;
constexpr uint8_t kEndType = 0x7F;

void Append(ByteString &to, const ByteString &from) { to.insert(to.end(), from.begin(), from.end()); }

}  // namespace

ByteString Join(std::initializer_list<ByteString> parts) {
    ByteString joined;
    for (const ByteString &part : parts) Append(joined, part);
    return joined;
}

GdfWriter::GdfWriter(bool floatFormat) : floatFormat_(floatFormat) {}

// The corners come in as x0, y0, x1, y1 but are written as both x values, then both y values. The
// second byte is the size of a coordinate. Header(0, 0, 1000, 750) in integers gives 00 02 0000
// 03E8 0000 02EE.
GdfWriter &GdfWriter::Header(double x0, double y0, double x1, double y1) {
    ByteString data{0x00, uint8_t(floatFormat_ ? 4 : 2)};
    Append(data, Values({x0, x1, y0, y1}));
    return RawHeader(data);
}

GdfWriter &GdfWriter::RawHeader(const ByteString &data) { return Entry(0x01, data); }

GdfWriter &GdfWriter::BeginSymbolSets() { return Entry(kSectionCode, {kSymbolSetSection, 0x00}); }

GdfWriter &GdfWriter::SymbolSet(uint8_t identifier, std::string_view name) {
    ByteString data{0x00, 0x00, 0x00, 0x00, identifier};
    // The name field has eight characters: shorter names are filled with blanks, longer ones cut.
    for (size_t i = 0; i < 8; ++i) data.push_back(ToEbcdic(i < name.size() ? name[i] : ' '));
    return Entry(kSectionCode, data);
}

GdfWriter &GdfWriter::BeginAttributes() { return Entry(kSectionCode, {kAttributeSection, 0x00}); }

GdfWriter &GdfWriter::AttributeEntry(uint8_t type, const ByteString &entryData) {
    ByteString data{kAttributeSection, type};
    Append(data, entryData);
    return Entry(kSectionCode, data);
}

GdfWriter &GdfWriter::PictureUnits(double a, double b) {
    ByteString data{0x00};
    for (double factor : {a, b}) {
        if (floatFormat_) {
            Append(data, ShortFloat(factor));
        } else {
            // Each factor takes four bytes in both formats, so an integer is followed by two zero
            // bytes.
            Append(data, Int16(int(std::lround(factor))));
            Append(data, {0x00, 0x00});
        }
    }
    return AttributeEntry(0x20, data);
}

GdfWriter &GdfWriter::EndSection() { return Entry(kSectionCode, {0x00, kEndType}); }

// The length has a single byte, so `data` may hold 255 bytes at most.
GdfWriter &GdfWriter::Entry(uint8_t code, const ByteString &data) {
    bytes_.push_back(code);
    bytes_.push_back(uint8_t(data.size()));
    Append(bytes_, data);
    return *this;
}

// The code decides the framing. Orders that are a code alone drop `data`, those with one data byte
// take its first byte or 0 when it is empty, and the others get a length byte.
GdfWriter &GdfWriter::Order(uint8_t code, const ByteString &data) {
    const zared::order::Frame frame = zared::order::FrameOf(code);
    if (frame == zared::order::Frame::CodeOnly) {
        bytes_.push_back(code);
    } else if (frame == zared::order::Frame::OneDataByte) {
        bytes_.push_back(code);
        bytes_.push_back(data.empty() ? 0 : data.front());
    } else {
        Entry(code, data);
    }
    return *this;
}

GdfWriter &GdfWriter::Raw(const ByteString &bytes) {
    Append(bytes_, bytes);
    return *this;
}

// Integers are rounded to the nearest, halves away from zero: 2.5 becomes 3.
ByteString GdfWriter::Value(double v) const { return floatFormat_ ? ShortFloat(v) : Int16(int(std::lround(v))); }

ByteString GdfWriter::Values(std::initializer_list<double> values) const {
    ByteString data;
    for (double v : values) Append(data, Value(v));
    return data;
}

ByteString GdfWriter::Point(double x, double y) const { return Values({x, y}); }

ByteString GdfWriter::Points(std::initializer_list<std::pair<double, double>> points) const {
    ByteString data;
    for (const auto &[x, y] : points) Append(data, Point(x, y));
    return data;
}

// Replaces an existing file; false when it cannot be opened.
bool GdfWriter::Save(const std::string &path) const {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char *>(bytes_.data()), std::streamsize(bytes_.size()));
    return bool(out);
}

// Two's complement, high byte first: -1 gives FF FF. Values should lie within -32768 to 32767.
ByteString GdfWriter::Int16(int v) {
    const auto bits = uint16_t(int16_t(v));
    return {uint8_t(bits >> 8), uint8_t(bits & 0xFF)};
}

// Hexadecimal floating point: sign bit, exponent of 16 plus 64, 24-bit fraction. 100 is 0.390625 *
// 16^2, so it becomes 42 64 00 00, and -100 becomes C2 64 00 00.
ByteString GdfWriter::ShortFloat(double v) {
    // Zero has no normalised fraction, so it is written directly; infinities and NaN are written
    // as zero too.
    if (v == 0.0 || !std::isfinite(v)) return {0x00, 0x00, 0x00, 0x00};
    const uint8_t sign = v < 0 ? 0x80 : 0x00;
    double magnitude = std::fabs(v);
    // magnitude = fraction * 16^exponent with the fraction in [1/16, 1).
    int exponent = 0;
    // The limits 63 and -64 keep the exponent plus 64 within seven bits, clear of the sign.
    while (magnitude >= 1.0 && exponent < 63) {
        magnitude /= 16.0;
        ++exponent;
    }
    while (magnitude < 1.0 / 16.0 && exponent > -64) {
        magnitude *= 16.0;
        --exponent;
    }
    auto fraction = uint32_t(std::lround(magnitude * 16777216.0));
    if (fraction >= 0x1000000u) {  // rounding carried into a new hex digit
        // 0x1000000 would need 25 bits; it becomes 0x100000 with the exponent one higher, which is
        // the same value.
        fraction >>= 4;
        ++exponent;
    }
    return {uint8_t(sign | uint8_t(exponent + 64)), uint8_t(fraction >> 16), uint8_t(fraction >> 8),
            uint8_t(fraction)};
}

ByteString GdfWriter::ToEbcdic(std::string_view text) {
    ByteString bytes;
    for (char c : text) bytes.push_back(ToEbcdic(c));
    return bytes;
}

uint8_t GdfWriter::ToEbcdic(char c) {
    if (c >= 'A' && c <= 'I') return uint8_t(0xC1 + (c - 'A'));
    if (c >= 'J' && c <= 'R') return uint8_t(0xD1 + (c - 'J'));
    if (c >= 'S' && c <= 'Z') return uint8_t(0xE2 + (c - 'S'));
    if (c >= 'a' && c <= 'i') return uint8_t(0x81 + (c - 'a'));
    if (c >= 'j' && c <= 'r') return uint8_t(0x91 + (c - 'j'));
    if (c >= 's' && c <= 'z') return uint8_t(0xA2 + (c - 's'));
    if (c >= '0' && c <= '9') return uint8_t(0xF0 + (c - '0'));
    switch (c) {
    case '.': return 0x4B;
    case '-': return 0x60;
    case '/': return 0x61;
    case '_': return 0x6D;
    case ':': return 0x7A;
    default: return 0x40;  // blank
    }
}

GdfWriter ShadedBars(int bars) {
    GdfWriter gdf;
    gdf.Header(0, 0, 1000, 750);
    for (int bar = 0; bar < bars; ++bar) {
        // The operand runs from 1 to 6 and starts again at the seventh bar. The four corners are
        // the same for each bar, so the bars lie on top of one another.
        gdf.Order(0x28, {uint8_t(1 + bar % 6)});
        gdf.Order(0x68, {0xC0});
        gdf.Order(0xC1, gdf.Points({{50, 50}, {950, 50}, {950, 700}, {50, 700}}));
        gdf.Order(0x60);
    }
    gdf.Raw({0x00, 0x00, 0x00});
    return gdf;
}

GdfWriter TextTooLargeToDraw() {
    GdfWriter gdf;
    gdf.Header(0, 0, 1000, 800);
    const ByteString ab = GdfWriter::ToEbcdic("AB");
    // The y of 5000 lies far outside the header's upper bound of 800. Two texts follow this point,
    // while the last text gets a point inside the bounds.
    gdf.Order(0x33, gdf.Point(10, 5000)).Order(0x83, ab).Order(0x83, ab);
    gdf.Order(0x33, gdf.Point(10, 20)).Order(0x83, ab);
    return gdf;
}

}  // namespace zt
