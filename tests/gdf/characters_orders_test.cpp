// Character attribute orders and character strings, seen through the drawing
// calls a conversion makes.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "support/conversion.h"
#include "support/gdf_writer.h"
#include "support/trace_lines.h"

namespace {

using Lines = std::vector<std::string>;
using zt::ByteString;
using zt::GdfWriter;
using zt::Real;

// The letters A and B in EBCDIC; the trace shows them translated.
const ByteString kEbcdicAB = {0xC1, 0xC2};

// The order lines whose names start with one of the prefixes.
Lines LinesWith(const GdfWriter &gdf, const std::vector<std::string> &prefixes) {
    return zt::LinesStartingWith(zt::Convert(gdf.Bytes()).OrderLines(), prefixes);
}

// "DlText" also matches DlTextFitted, and "DlSetChar" takes in height, angle and shear but not
// DlSetTextAlignment.
Lines TextLines(const GdfWriter &gdf) { return LinesWith(gdf, {"DlText", "DlSetChar", "Status "}); }

GdfWriter Picture(bool floatFormat = false) {
    GdfWriter gdf(floatFormat);
    gdf.Header(0, 0, 1000, 800);
    return gdf;
}

// Compares the unfiltered order lines, so the five colour calls must come before the text and
// nothing else may be sent. No colour order is given, so the colour is the initial 7.
TEST(CharacterStringTest, SendsTheCurrentColourThenTheTextAtTheCurrentPosition) {
    GdfWriter gdf = Picture();
    gdf.Order(0x21, gdf.Point(30, 40));
    gdf.Order(0x83, kEbcdicAB);
    EXPECT_EQ(zt::Convert(gdf.Bytes()).OrderLines(), (Lines{
                                                         "DlSetFillColor 7",
                                                         "DlSetLineColor 7",
                                                         "DlSetMarkerColor 7",
                                                         "DlSetTextColor 7",
                                                         "DlSetBorderColor 7",
                                                         "DlText 30 40 1 \"AB\"",
                                                     }));
}

// A cell of 10 by 20 gives the height 20 * 0.727 = 14.54 and, for two letters, the width 2 * 10 =
// 20. The order is used up by one string: the second goes out as plain DlText and no height is
// sent again. The 0x03 cell of 4 by 10 gives three letters the width 12.
TEST(CharacterStringTest, OnlyTheFirstStringAfterACellOrderIsFitted) {
    GdfWriter gdf = Picture();
    gdf.Order(0x33, gdf.Point(10, 20));
    gdf.Order(0x83, kEbcdicAB);
    gdf.Order(0x83, kEbcdicAB);
    gdf.Order(0x03, gdf.Point(4, 10));  // the push-and-set form does the same
    gdf.Order(0x83, {0xC1, 0xC2, 0xC3});
    EXPECT_EQ(TextLines(gdf), (Lines{
                                  "DlSetCharHeight 14.54",
                                  "DlTextFitted 20 14.54 0 0 1 \"AB\"",
                                  "DlText 0 0 1 \"AB\"",
                                  "DlSetCharHeight " + Real(10 * 0.727),
                                  "DlTextFitted 12 " + Real(10 * 0.727) + " 0 0 1 \"ABC\"",
                              }));
}

TEST(CharacterStringTest, TranslatesFromEbcdicAndEndsAtAZeroByte) {
    GdfWriter gdf = Picture();
    gdf.Order(0x83, {0xC8, 0x85, 0x93, 0x93, 0x96});
    gdf.Order(0x33, gdf.Point(10, 20));
    // The width is 2 * 10 = 20; counting all five bytes would give 50.
    gdf.Order(0x83, {0xC8, 0x85, 0x00, 0x93, 0x93});  // fitted to the two letters before the zero
    // The cell order was used up by the string before, so this one is plain text. The trace writes
    // a backslash before a quote or a backslash, which is why the expected string has more
    // characters than the text.
    gdf.Order(0x83, {0x4A, 0x5A, 0x7F, 0xE0, 0x05});  // marks, and a control code as a blank
    EXPECT_EQ(LinesWith(gdf, {"DlText"}), (Lines{
                                              "DlText 0 0 1 \"Hello\"",
                                              "DlTextFitted 20 14.54 0 0 1 \"He\"",
                                              "DlText 0 0 1 \"[]\\\"\\\\ \"",
                                          }));
}

TEST(CharacterStringTest, AtGivenPositionTransformsThePositionAndCountsOnlyTheText) {
    for (bool floatFormat : {false, true}) {
        GdfWriter gdf = Picture(floatFormat);
        gdf.Order(0x24, zt::Join({{0x00, 0x00, 0x00, 0x0C}, gdf.Values({100, 50})}));  // translation
        // The translation by (100, 50) moves the point (10, 20) to (110, 70).
        gdf.Order(0xC3, zt::Join({gdf.Point(10, 20), kEbcdicAB}));
        gdf.Order(0x33, gdf.Point(5, 10));
        // The zero bytes of the point must not end the text, and they must not count towards the
        // width, which is 2 * 5 = 10.
        gdf.Order(0xC3, zt::Join({gdf.Point(0, 0), kEbcdicAB}));  // a point of zero bytes
        // Drawn at 0 0 although the translation is in force: the stored position is sent as it is.
        gdf.Order(0x83, kEbcdicAB);                               // the current position did not move
        EXPECT_EQ(LinesWith(gdf, {"DlText"}), (Lines{
                                                  "DlText 110 70 1 \"AB\"",
                                                  "DlTextFitted 10 7.27 100 50 1 \"AB\"",
                                                  "DlText 0 0 1 \"AB\"",
                                              }))
            << (floatFormat ? "float format" : "integer format");
    }
}

// A string order without data, or with a point alone, still makes a text call with an empty
// string. 255 is the largest count one byte can hold.
TEST(CharacterStringTest, EmptyAndLongestTexts) {
    GdfWriter gdf = Picture();
    gdf.Order(0x83);
    gdf.Order(0xC3, gdf.Point(1, 2));
    gdf.Order(0x83, ByteString(255, 0xC1));
    EXPECT_EQ(LinesWith(gdf, {"DlText"}), (Lines{
                                              "DlText 0 0 1 \"\"",
                                              "DlText 1 2 1 \"\"",
                                              "DlText 0 0 1 \"" + std::string(255, 'A') + "\"",
                                          }));
}

// The order's point gives the direction of the baseline. The baseline vector is that direction
// scaled to length 10, and the up vector is the baseline turned a quarter counter-clockwise. So
// (-5, 0) gives baseline (-10, 0) and up (0, -10), whatever the length of the input. The point (0,
// 0) has no direction and gives the upright default.
TEST(CharAngleTest, SendsUpAndBaselineVectorsOfLengthTen) {
    struct Case {
        double x, y;
        // Up x, up y, baseline x, baseline y, in the order of the call's arguments.
        double expected[4];
    };
    const double h = 10 / std::sqrt(2.0);
    const Case cases[] = {
        {0, 1, {-10, 0, 0, 10}},
        {1, 1, {-h, h, h, h}},
        {-5, 0, {0, -10, -10, 0}},
        {0, 0, {0, 10, 10, 0}},
    };
    for (const Case &c : cases) {
        GdfWriter gdf = Picture();
        gdf.Order(0x34, gdf.Point(c.x, c.y));
        const Lines lines = LinesWith(gdf, {"DlSetCharAngle"});
        // Must stop here on a mismatch, since the code below reads the first line.
        ASSERT_EQ(lines.size(), 1u) << c.x << "," << c.y;
        std::istringstream in(lines[0].substr(std::string("DlSetCharAngle").size()));
        for (double expected : c.expected) {
            std::string token;
            in >> token;
            // Scaling to length 10 can round, so the numbers are compared with a tolerance and not
            // as text.
            EXPECT_NEAR(std::strtod(token.c_str(), nullptr), expected, 1e-12) << lines[0];
        }
    }
}

// The ratio sent is the x of the order divided by the character height: 5 / 3 at first, then 5 /
// 14.54. A cell order changes the height, so the next string sends the ratio again, after the new
// height, without another shear order. A first byte of 1 turns shear off, whatever the point says.
TEST(CharShearTest, OffSendsZeroAtOnceOnWaitsForTheNextString) {
    GdfWriter gdf = Picture();
    gdf.Order(0x36, zt::Join({{0x00, 0x00}, gdf.Point(5, 10)}));
    gdf.Order(0x83, kEbcdicAB);  // before any cell order the height is 3
    gdf.Order(0x33, gdf.Point(10, 20));
    gdf.Order(0x83, kEbcdicAB);
    gdf.Order(0x36, zt::Join({{0x01, 0x00}, gdf.Point(5, 10)}));
    gdf.Order(0x83, kEbcdicAB);
    EXPECT_EQ(TextLines(gdf), (Lines{
                                  "DlSetCharShear " + Real(5.0 / 3.0),
                                  "DlText 0 0 1 \"AB\"",
                                  "DlSetCharHeight 14.54",
                                  "DlSetCharShear " + Real(5.0 / 14.54),
                                  "DlTextFitted 20 14.54 0 0 1 \"AB\"",
                                  "DlSetCharShear 0",
                                  "DlText 0 0 1 \"AB\"",
                              }));
}

// With x = 0 there is no shear to send. With cell height 0 the ratio would divide by zero, so it
// is left out, yet the string is still fitted to width 20 with height 0.
TEST(CharShearTest, NoRatioIsSentForAZeroXOrAZeroHeight) {
    GdfWriter gdf = Picture();
    gdf.Order(0x36, zt::Join({{0x00, 0x00}, gdf.Point(0, 7)}));
    gdf.Order(0x83, kEbcdicAB);
    gdf.Order(0x33, gdf.Point(10, 0));
    gdf.Order(0x36, zt::Join({{0x00, 0x00}, gdf.Point(5, 10)}));
    gdf.Order(0x83, kEbcdicAB);
    EXPECT_EQ(TextLines(gdf), (Lines{
                                  "DlText 0 0 1 \"AB\"",
                                  "DlSetCharHeight 0",
                                  "DlTextFitted 20 0 0 0 1 \"AB\"",
                              }));
}

// Bytes beyond the known values fall back to a default and do not fail: horizontal 5, 9 and 255
// give 1, like 2, and vertical 7 and 9 give 4, like 5.
TEST(CharAlignmentTest, MapsBothBytesThroughTheirTables) {
    struct Case {
        uint8_t horizontal, vertical;
        const char *expected;
    };
    const Case cases[] = {
        {2, 5, "DlSetTextAlignment 1 4"}, {9, 9, "DlSetTextAlignment 1 4"}, {0, 0, "DlSetTextAlignment 0 0"},
        {1, 1, "DlSetTextAlignment 0 0"}, {3, 2, "DlSetTextAlignment 2 1"}, {4, 6, "DlSetTextAlignment 3 5"},
        {5, 7, "DlSetTextAlignment 1 4"}, {255, 3, "DlSetTextAlignment 1 2"},
    };
    for (const Case &c : cases) {
        GdfWriter gdf = Picture();
        gdf.Order(0x10, {c.horizontal, c.vertical});
        EXPECT_EQ(LinesWith(gdf, {"DlSetTextAlignment"}), (Lines{c.expected}))
            << int(c.horizontal) << "," << int(c.vertical);
    }
}

TEST(CharSetTest, SelectsTheFontOfTheLastMatchingDeclaration) {
    GdfWriter gdf;
    gdf.Header(0, 0, 1000, 800);
    // Set 3 is declared second and third. Font 3 and not 2 in the result shows that the later
    // declaration wins.
    gdf.BeginSymbolSets().SymbolSet(1, "ADMUUCIP").SymbolSet(3, "ADMUUTRP").SymbolSet(3, "ADMUUKSF").EndSection();
    gdf.Order(0x38, {3});
    gdf.Order(0x38, {1});
    // An undeclared set still makes a call, with font 1.
    gdf.Order(0x38, {9});  // not declared
    gdf.Order(0x78, {3});
    EXPECT_EQ(LinesWith(gdf, {"DlSelectFont"}),
              (Lines{"DlSelectFont 3", "DlSelectFont 1", "DlSelectFont 1", "DlSelectFont 3"}));
}

// The call is made for each order even though both select the same font.
TEST(CharSetTest, WithoutDeclarationsEveryCharacterSetIsFontOne) {
    GdfWriter gdf = Picture();
    gdf.Order(0x38, {0});
    gdf.Order(0x38, {7});
    EXPECT_EQ(LinesWith(gdf, {"DlSelectFont"}), (Lines{"DlSelectFont 1", "DlSelectFont 1"}));
}

}  // namespace
