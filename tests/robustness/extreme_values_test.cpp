// Every coordinate-carrying order given the extreme short-float values (the
// largest and smallest magnitudes, both signs, zeros, unnormalised forms) and
// the extreme 16-bit integers: the conversion, including playing the picture
// into its metafile, ends in time with an ordinary status.
#include <gtest/gtest.h>

#include <functional>

#include "robustness/robustness.h"

namespace robust {
namespace {

using zt::GdfWriter;
using zt::Join;

// Raw coordinate values of each format.
const std::vector<ByteString> kFloatValues = {
    {0x7F, 0xFF, 0xFF, 0xFF},  // about 7.2e75
    {0xFF, 0xFF, 0xFF, 0xFF},  // about -7.2e75
    {0x00, 0x10, 0x00, 0x00},  // about 5.4e-79
    {0x80, 0x00, 0x00, 0x00},  // negative zero
    {0x41, 0x00, 0x00, 0x01},  // unnormalised
    {0x60, 0x10, 0x00, 0x00},  // 16^31
};
// Read high byte first, these are 32767, -32768, 0 and -1.
const std::vector<ByteString> kIntegerValues = {{0x7F, 0xFF}, {0x80, 0x00}, {0x00, 0x00}, {0xFF, 0xFF}};

ByteString Repeat(const ByteString &value, int times) {
    ByteString bytes;
    for (int i = 0; i < times; ++i) bytes.insert(bytes.end(), value.begin(), value.end());
    return bytes;
}

// Pictures in which one order carries the value v wherever it holds a number.
std::vector<std::pair<std::string, ByteString>> PicturesWith(bool floatFormat, const ByteString &v) {
    // Each call of add makes one picture with a writer of its own, so no state passes from one
    // picture to the next. For "window" the value sits in the header itself, and the orders
    // callback is not run.
    std::vector<std::pair<std::string, ByteString>> pictures;
    const auto add = [&](const std::string &what, const std::function<void(GdfWriter &)> &orders) {
        GdfWriter gdf(floatFormat);
        if (what == "window") {
            // The 4 or 2 matches the byte length of v, which must therefore come from the list of
            // the same format.
            gdf.RawHeader(Join({{0x00, uint8_t(floatFormat ? 4 : 2)}, Repeat(v, 4)}));
        } else {
            gdf.Header(0, 0, 1000, 800);
            orders(gdf);
        }
        // A line and a string afterwards, drawn under whatever state is left.
        gdf.Order(0xC1, gdf.Points({{10, 10}, {500, 400}}));
        gdf.Order(0xC3, Join({gdf.Point(100, 100), {0xC1, 0xC2, 0xC3}}));
        gdf.Order(0xC7, Join({gdf.Point(300, 300), {0x10, 0x00}}));
        pictures.emplace_back(what, gdf.Bytes());
    };
    // An ordinary 1 in the picture's own format, set beside the extreme values so that not all the
    // numbers of an order are equal.
    const ByteString one = floatFormat ? GdfWriter::ShortFloat(1) : GdfWriter::Int16(1);
    add("window", [](GdfWriter &) {});
    // Read in pairs, these are the points (v, v), (v, 1), (v, v) and (v, v), so the line has both
    // huge steps and steps of no length.
    add("line", [&](GdfWriter &gdf) { gdf.Order(0xC1, Join({Repeat(v, 3), one, Repeat(v, 4)})); });
    // The last four bytes are the same in both formats: 127 and -128, the limits of a signed byte.
    add("relative line", [&](GdfWriter &gdf) { gdf.Order(0xE1, Join({Repeat(v, 2), {0x7F, 0x80, 0x7F, 0x80}})); });
    add("marker", [&](GdfWriter &gdf) { gdf.Order(0xC2, Repeat(v, 4)); });
    add("full arc", [&](GdfWriter &gdf) { gdf.Order(0xC7, Join({Repeat(v, 2), {0xFF, 0xFF}})); });
    add("arc", [&](GdfWriter &gdf) { gdf.Order(0xC6, Join({Repeat(v, 2), one, one, Repeat(v, 2)})); });
    // The extreme values go in first through 0x22. The two orders after it then run with them in
    // force, the second with extreme values of its own as well.
    add("arc parameters", [&](GdfWriter &gdf) {
        gdf.Order(0x22, Repeat(v, 4));
        gdf.Order(0x87, {0xFF, 0xFF});
        gdf.Order(0x86, Join({one, Repeat(v, 3)}));
    });
    add("model transform", [&](GdfWriter &gdf) { gdf.Order(0x24, Join({{0x00, 0x00, 0xCC, 0x0C}, Repeat(v, 6)})); });
    add("viewing window", [&](GdfWriter &gdf) { gdf.Order(0x27, Join({{0x00, 0x3C}, Repeat(v, 4)})); });
    add("character cell", [&](GdfWriter &gdf) { gdf.Order(0x33, Repeat(v, 2)); });
    add("character angle", [&](GdfWriter &gdf) { gdf.Order(0x34, Join({v, one})); });
    // The cell is set to 1 by 1 first, which leaves the shear as the only extreme value here.
    add("character shear", [&](GdfWriter &gdf) {
        gdf.Order(0x33, Join({one, one}));
        gdf.Order(0x36, Join({{0x00, 0x00}, one, v}));
    });
    add("current position", [&](GdfWriter &gdf) {
        gdf.Order(0x21, Repeat(v, 2));
        gdf.Order(0x81, Repeat(v, 2));
        gdf.Order(0x83, {0xC1});
    });
    // The fixed bytes between the two pairs of v give an image 8 wide and 2 high, so each 0x92
    // order brings one full row in a single byte.
    add("image corner", [&](GdfWriter &gdf) {
        gdf.Order(0xD1, Join({Repeat(v, 2), {0, 0, 0, 8, 0, 2}, Repeat(v, 2)}));
        gdf.Order(0x92, {0xFF});
        gdf.Order(0x92, {0x81});
        gdf.Order(0x93);
    });
    // This value travels in the attribute section after the header, not in a drawing order.
    add("picture units", [&](GdfWriter &gdf) {
        gdf.BeginAttributes();
        gdf.AttributeEntry(0x20, Join({{0x00}, Repeat(v, 4)}));
        gdf.EndSection();
    });
    return pictures;
}

// Each value goes through 15 pictures, so the six short floats make 90 conversions and the four
// integers 60. The picture must be both begun and ended, even when the header's own window is
// extreme.
void ExpectSound(bool floatFormat, const std::vector<ByteString> &values) {
    for (size_t i = 0; i < values.size(); ++i) {
        for (const auto &[what, gdf] : PicturesWith(floatFormat, values[i])) {
            const Outcome outcome = ConvertHostile(gdf);
            // The number is the index in the list: "line with value 3" means negative zero for
            // short floats, but FF FF for integers.
            const std::string name = what + " with value " + std::to_string(i);
            EXPECT_TRUE(IsOrdinaryStatus(outcome.result)) << name << ": status " << outcome.result;
            EXPECT_LT(outcome.elapsed, kConversionBudget) << name;
            EXPECT_TRUE(outcome.pictureBegun && outcome.pictureEnded) << name;
        }
    }
}

TEST(ExtremeValueTest, ShortFloatCoordinates) { ExpectSound(true, kFloatValues); }

TEST(ExtremeValueTest, IntegerCoordinates) { ExpectSound(false, kIntegerValues); }

}  // namespace
}  // namespace robust
