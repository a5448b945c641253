/*
 * Writes small ini files into a temporary folder and reads them through GetPrivateProfileStringA,
 * checking the text, the returned count and the bytes beyond the buffer. One table of lookups
 * covers parsing, case folding, defaults and cut values. The other tests cover files that cannot
 * be read, very long or binary content, and the listing of names when the section or key is null.
 */
#include "support/temp_dir.h"
#include "zplatform/win32.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include <string>
#include <vector>

namespace {

// Line ends are mixed on purpose, and section vx_gdf appears twice so that a key found only in its
// second part must count as missing.
const char kProfile[] =
    "; a comment line\r\n"
    "top=before any section\n"
    "[vx_gdf]\r\n"
    "~Mode = Standard  \r\n"
    "\tSpaced\t=\t two words \t\n"
    "Double=\"quoted value\"\n"
    "Single='single'\n"
    "Mixed=\"not closed'\n"
    "Lone=\"\n"
    "Inner=a \"b\" c\n"
    "Empty=\n"
    "Twice=first\n"
    "Twice=second\n"
    "   ; Hidden=commented out\n"
    "NoEquals\n"
    "Equals=a=b\n"
    "[ Standard ]\n"
    "Driver=drv.0\n"
    "UMLAUT\xC4=folded?\n"
    "[vx_gdf]\n"
    "Later=second section of the same name\n";

// One call and its result. The size is what the call is told, terminator included, so a size of 5
// turns "Standard" into "Stan".
struct Lookup {
    const char *section;
    const char *key;
    const char *defaultValue;
    DWORD size;
    const char *expected;
};

TEST(Profile, ReadsValuesAsWindowsDoes) {
    zt::TempDir folder("zplatform-test");
    const std::string path = folder.Write("test.ini", kProfile);
    const Lookup cases[] = {
        {"vx_gdf", "~Mode", "", 260, "Standard"},
        {"VX_GDF", "~mode", "", 260, "Standard"},
        {"vx_gdf", "spaced", "", 260, "two words"},
        {"vx_gdf", "Double", "", 260, "quoted value"},
        {"vx_gdf", "Single", "", 260, "single"},
        {"vx_gdf", "Mixed", "", 260, "\"not closed'"},
        {"vx_gdf", "Lone", "", 260, "\""},
        {"vx_gdf", "Inner", "", 260, "a \"b\" c"},
        {"vx_gdf", "Empty", "dflt", 260, ""},
        {"vx_gdf", "Twice", "", 260, "first"},
        {"vx_gdf", "Equals", "", 260, "a=b"},
        {"vx_gdf", "Hidden", "dflt", 260, "dflt"},
        {"vx_gdf", "; Hidden", "dflt", 260, "dflt"},
        {"vx_gdf", "NoEquals", "dflt", 260, "dflt"},
        {"vx_gdf", "Later", "dflt", 260, "dflt"},  // only the first section of a name is read
        {"vx_gdf", "top", "dflt", 260, "dflt"},
        {"vx_gdf", "Missing", "fallback", 260, "fallback"},
        {"vx_gdf", "Missing", "trailing  ", 260, "trailing"},
        {"vx_gdf", "Missing", nullptr, 260, ""},
        {"NoSuchSection", "~Mode", "d", 260, "d"},
        {"standard", "DRIVER", "", 260, "drv.0"},
        {"standard", "umlaut\xE4", "no", 260, "no"},  // only A-Z fold
        {"standard", "UMLAUT\xC4", "no", 260, "folded?"},
        {"vx_gdf", "~Mode", "", 5, "Stan"},
        {"vx_gdf", "~Mode", "", 1, ""},
        {"vx_gdf", "Missing", "long default", 5, "long"},
    };
    for (const Lookup &c : cases) {
        SCOPED_TRACE(std::string(c.section) + "/" + c.key);
        // Eight guard bytes follow the size passed to the call. They are checked one by one
        // afterwards, so a write beyond the stated size is caught without leaving the vector.
        std::vector<char> buffer(c.size + 8, '#');
        const DWORD got = GetPrivateProfileStringA(c.section, c.key, c.defaultValue, buffer.data(), c.size,
                                                   path.c_str());
        EXPECT_STREQ(buffer.data(), c.expected);
        // The count leaves out the terminator, also when the value was cut.
        EXPECT_EQ(got, DWORD(std::string(c.expected).size()));
        for (size_t i = c.size; i < buffer.size(); ++i) ASSERT_EQ(buffer[i], '#') << "written past the buffer";
    }
}

TEST(Profile, MissingOrUnusableFilesReadAsEmpty) {
    zt::TempDir folder("zplatform-test");
    const std::string missing = folder.PathOf("none.ini");
    const std::string directory = folder.Path();
    // A missing file, a folder, an empty name and a null name must all act like a file without
    // entries, which gives the default and its 7 characters.
    for (const char *file : {missing.c_str(), directory.c_str(), "", static_cast<const char *>(nullptr)}) {
        char buffer[32] = "junk";
        EXPECT_EQ(GetPrivateProfileStringA("vx_gdf", "~Mode", "default", buffer, sizeof buffer, file), 7u);
        EXPECT_STREQ(buffer, "default");
    }
}

TEST(Profile, SurvivesLongLinesAndBinaryJunk) {
    zt::TempDir folder("zplatform-test");
    std::string junk = "[s]\nkey=" + std::string(100000, 'v') + "\n";
    // 37 is odd, so each run of 256 steps yields every byte value once, including NULs, line ends
    // and brackets. The sections that follow must still be found after it.
    for (int i = 0; i < 4096; ++i) junk.push_back(char(i * 37 % 256));
    // The length is given because the text holds a NUL: 26 bytes take in "fore" and the last line
    // end, where a plain C string would stop after "be".
    junk.append("\n[t]\nafter=ok\nnul=be\0fore\n", 26);
    junk.append("\n[u]\nx=y", 8);  // no line end at the end of the file
    const std::string path = folder.Write("junk.ini", junk);

    char buffer[260];
    // The value has 100000 characters; 259 of them and the terminator fill the buffer.
    EXPECT_EQ(GetPrivateProfileStringA("s", "key", "", buffer, sizeof buffer, path.c_str()), 259u);
    EXPECT_EQ(std::string(buffer), std::string(259, 'v'));
    EXPECT_EQ(GetPrivateProfileStringA("t", "after", "", buffer, sizeof buffer, path.c_str()), 2u);
    EXPECT_STREQ(buffer, "ok");
    // A NUL inside a value ends it, so "be" comes back and the rest of the line is dropped.
    EXPECT_EQ(GetPrivateProfileStringA("t", "nul", "", buffer, sizeof buffer, path.c_str()), 2u);
    EXPECT_STREQ(buffer, "be");
    EXPECT_EQ(GetPrivateProfileStringA("u", "x", "", buffer, sizeof buffer, path.c_str()), 1u);
    EXPECT_STREQ(buffer, "y");
}

TEST(Profile, ListsSectionsAndKeysWhenNoneIsNamed) {
    zt::TempDir folder("zplatform-test");
    const std::string path = folder.Write("list.ini", "[One]\na=1\nB=2\n[two]\nc=3\n[ONE]\nd=4\n");
    char buffer[64];
    DWORD got = GetPrivateProfileStringA(nullptr, nullptr, "", buffer, sizeof buffer, path.c_str());
    // The count covers each name with its own NUL but not the NUL that closes the list: "One" and
    // "two" give 4 + 4 = 8. Reading got + 1 bytes takes in that last NUL. The later [ONE] is not
    // listed again, since it differs only in case.
    EXPECT_EQ(std::string(buffer, got + 1), std::string("One\0two\0\0", 9));
    got = GetPrivateProfileStringA("one", nullptr, "", buffer, sizeof buffer, path.c_str());
    EXPECT_EQ(std::string(buffer, got + 1), std::string("a\0B\0\0", 5));
    // Cut lists still end in two NULs.
    got = GetPrivateProfileStringA(nullptr, nullptr, "", buffer, 7, path.c_str());
    // Of 7 bytes, two are kept for the closing NULs, which leaves 5 for "One", its NUL and the "t"
    // of "two".
    EXPECT_EQ(got, 5u);
    EXPECT_EQ(std::string(buffer, 7), std::string("One\0t\0\0", 7));
}

}  // namespace
