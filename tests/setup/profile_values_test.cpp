// The colour and font entries of a mode section: how their values are split
// and where the lists end.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "setup_fixture.h"
#include "zplatform/testing.h"

namespace setup_test {
namespace {

// Each test writes all its entries into one section and looks at the resulting block, so the
// values pass through the same reading of keys as in a real setup.
class ProfileValuesTest : public ::testing::Test {
protected:
    void SetUp() override { ZpSetWindowsDirectory(windows.Path().c_str()); }
    void TearDown() override { ZpSetWindowsDirectory(nullptr); }

    // The setup made from a profile whose section Main holds a driver and
    // these lines.
    std::unique_ptr<SetupBlock> BlockFor(const std::string &mainLines) {
        profiles.Write("p.ini", "[vx_gdf]\n~Mode=Main\n[Main]\nDriver=d\n" + mainLines);
        SetupHandle setup(CreateSetup(nullptr, profiles.PathOf("p.ini").c_str(), nullptr, 0));
        if (!setup) {
            ADD_FAILURE() << "the profile was refused";
            // Callers use the result without a check, so after a refusal they get a fresh block
            // instead of a null pointer, and their comparisons fail in an orderly way.
            return std::make_unique<SetupBlock>();
        }
        // This is a copy of the block, so it stays valid after the handle is destroyed on return.
        return setup.Block();
    }

    TempDir windows;
    TempDir profiles;
};

std::string Key(const char *prefix, int number) {
    char key[32];
    // Pads to three digits, the form in which the keys are looked up: Key("Color", 7) gives
    // "Color[007]".
    snprintf(key, sizeof key, "%s[%03d]", prefix, number);
    return key;
}

TEST_F(ProfileValuesTest, ColorValuesAreSplitIntoThreeBytesAndAName) {
    struct Case {
        const char *value;
        int red, green, blue;
        const char *name;
    };
    // A number keeps its lowest byte: 300 - 256 = 44, -1 becomes 255 and 256 becomes 0. What is
    // not a number counts as 0. The name needs a blank before its quote, so "Joined" is lost while
    // "Blanks" is found without any comma, and it is cut to 16 characters.
    const Case cases[] = {
        {"(255, 128, 0), \"Orange, light\"", 255, 128, 0, "Orange, light"},
        {"(300, 0, 0), \"Red\"", 44, 0, 0, "Red"},
        {"(-1, 256, 511), \"Wrapped\"", 255, 0, 255, "Wrapped"},
        {"(99999999999, 7, 7), \"Huge\"", 255, 7, 7, "Huge"},  // 99999999999 = 0x174876E7FF
        {"(10, 20)", 10, 20, 0, ""},
        {"(10, 20, 30)", 10, 20, 30, ""},
        {"(1, 2, 3),\"Joined\"", 1, 2, 3, ""},
        {"(7 8 9) \"Blanks\"", 7, 8, 9, "Blanks"},
        {"(4, 5, 6), \"A name longer than sixteen\"", 4, 5, 6, "A name longer th"},
        {"(+12, x, 3), \"Signs\"", 12, 0, 3, "Signs"},
        {"red", 0, 0, 0, ""},
        {"(((", 0, 0, 0, ""},
    };
    std::string lines;
    for (size_t i = 0; i < std::size(cases); ++i) lines += Key("Color", int(i)) + "=" + cases[i].value + "\n";
    const auto block = BlockFor(lines);
    // Values such as "red" and "(((" still take up an entry of zeros. A malformed value does not
    // end the list; only a missing key does.
    ASSERT_EQ(block->colorCount, int(std::size(cases)));
    for (size_t i = 0; i < std::size(cases); ++i) {
        const Case &c = cases[i];
        SCOPED_TRACE(c.value);
        EXPECT_EQ(block->colors[i][0], c.red);
        EXPECT_EQ(block->colors[i][1], c.green);
        EXPECT_EQ(block->colors[i][2], c.blue);
        EXPECT_STREQ(block->colorNames[i], c.name);
    }
}

TEST_F(ProfileValuesTest, FontValuesAreSplitIntoASymbolSetAndAFontName) {
    struct Case {
        std::string value;
        std::string symbolSet;
        std::string font;
    };
    // The symbol set ends one character before the comma, or before the end if there is none:
    // "ADMUUARP ," loses only the blank, but "ADMUUARP," becomes "ADMUUAR" and "X," becomes empty.
    // The font name needs a blank before its quote and ends at a comma, so "Times, Bold" gives
    // "Times". Both are cut to 64 characters.
    const std::vector<Case> cases = {
        {"ADMUUARP , \"Swiss:Helvetica\"", "ADMUUARP", "Swiss:Helvetica"},
        {"ADMUUARP, \"Swiss:Helvetica\"", "ADMUUAR", "Swiss:Helvetica"},
        {"ADMUUARP , \"Times, Bold\"", "ADMUUARP", "Times"},
        {"\"ADMUUARP\" , Helvetica", "", ""},
        {"ADMUUARP ,\"Joined\"", "ADMUUARP", ""},
        {"ADMUUARP", "ADMUUAR", ""},
        {"X, \"F\"", "", "F"},
        {std::string(80, 's') + " , \"" + std::string(80, 'f') + "\"", std::string(64, 's'), std::string(64, 'f')},
    };
    std::string lines;
    // Font keys start at 1, so case i is written as Font[i+1] and read back from entry i.
    for (size_t i = 0; i < cases.size(); ++i) lines += Key("Font", int(i) + 1) + "=" + cases[i].value + "\n";
    const auto block = BlockFor(lines);
    ASSERT_EQ(block->fontSubstitutionCount, int(cases.size()));
    for (size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(cases[i].value);
        EXPECT_EQ(std::string(block->symbolSetNames[i]), cases[i].symbolSet);
        EXPECT_EQ(std::string(block->fontNames[i]), cases[i].font);
    }
}

TEST_F(ProfileValuesTest, ListsEndAtTheFirstMissingKeyAndAtTheirTables) {
    struct Case {
        const char *what;
        std::vector<int> colorKeys;
        std::vector<int> fontKeys;
        int colorCount;
        int fontCount;
    };
    std::vector<int> manyKeys;
    for (int i = 0; i < 300; ++i) manyKeys.push_back(i);
    // With the colours 0, 1 and 3 the search stops at the missing 2, and Color[003] is not
    // reached. Font[000] is not looked at: the keys 0 and 2 give no font, because Font[001] is
    // missing. The 300 keys exceed both tables, which hold 256 colours and 32 fonts.
    const std::vector<Case> cases = {
        {"first keys missing", {1, 2}, {0, 2}, 0, 0},
        {"a gap", {0, 1, 3}, {1, 2, 4}, 2, 2},
        {"more than the tables hold", manyKeys, manyKeys, 256, 32},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        std::string lines;
        // The red value repeats the key number, so the check of the last entry shows that key 255
        // went into slot 255.
        for (int key : c.colorKeys) lines += Key("Color", key) + "=(" + std::to_string(key % 256) + ", 0, 0)\n";
        for (int key : c.fontKeys) lines += Key("Font", key) + "=S" + std::to_string(key) + " , \"F\"\n";
        const auto block = BlockFor(lines);
        EXPECT_EQ(block->colorCount, c.colorCount);
        EXPECT_EQ(block->colorsUsed, c.colorCount);
        EXPECT_EQ(block->fontSubstitutionCount, c.fontCount);
        if (c.colorCount == 256) {
            EXPECT_EQ(block->colors[255][0], 255);
        }
        if (c.fontCount == 32) {
            // Entry 31 comes from Font[032], the last key that still fits.
            EXPECT_STREQ(block->symbolSetNames[31], "S32");
        }
    }
}

TEST_F(ProfileValuesTest, TheFileColorSourceLeavesTheColorsUnused) {
    struct Case {
        const char *source;  // null: no key
        int colorsUsed;
    };
    // Only the whole word FILE, in any case, leaves the colours unused; "FILES" does not. The
    // entries are still read and counted, so colorCount is 2 in every case.
    const Case cases[] = {{"FILE", 0}, {"file", 0}, {"File", 0}, {nullptr, 2}, {"", 2}, {"Profile", 2}, {"FILES", 2}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.source != nullptr ? c.source : "(none)");
        std::string lines = "Color[000]=(1, 2, 3)\nColor[001]=(4, 5, 6)\n";
        if (c.source != nullptr) lines += std::string("ColorTableSource=") + c.source + "\n";
        const auto block = BlockFor(lines);
        EXPECT_EQ(block->colorCount, 2);
        EXPECT_EQ(block->colorsUsed, c.colorsUsed);
        // In a profile that was read, a missing key gives an empty text. The default "FILE" is
        // seen only in blocks made without a profile.
        EXPECT_STREQ(block->colorTableSource, c.source != nullptr ? c.source : "");
    }
}

}  // namespace
}  // namespace setup_test
