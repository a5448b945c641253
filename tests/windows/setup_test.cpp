// The setup-and-import family on Windows: profiles read with the real
// GetPrivateProfileStringA under key names from the module's string table,
// found beside the module or by their full path.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "host.h"
#include "setup/SetupBlock.h"

namespace {

using zared::kSetupMagic;
using zared::SetupBlock;

// Some values test the parser's edges: 300 is beyond a colour byte, "Red, light" has a comma
// inside its quotes, and the font entry has a space before its comma.
const char kProfile[] =
    "[vx_gdf]\r\n"
    "~Mode=Plotter\r\n"
    "\r\n"
    "[Plotter]\r\n"
    "Driver=pen plotter\r\n"
    "ColorTableSource=file\r\n"
    "Color[000]=(255, 0, 300), \"Red, light\"\r\n"
    "Color[001]=(0, 128, 255), \"Sky\"\r\n"
    "Font[001]=ADMUUARP , \"Swiss:Helvetica\"\r\n"
    "\r\n"
    "[Other]\r\n"
    "Driver=other driver\r\n";

// A copy of the setup block's configuration, taken with the block locked.
SetupBlock ReadSetup(void *setup) {
    SetupBlock copy{};
    const auto *block = static_cast<const SetupBlock *>(GlobalLock(setup));
    if (block == nullptr) {
        ADD_FAILURE() << "the setup handle is no global memory block";
        return copy;
    }
    // The whole block is copied so that the tests can read its fields after the unlock, when the
    // memory may move.
    copy = *block;
    GlobalUnlock(setup);
    return copy;
}

TEST(SetupTest, AProfileIsFoundBesideTheModuleOrByItsPathAndReadThroughTheStringTable) {
    const wh::FilterExports &filter = wh::Filter::Get().Exports();
    wh::TempFolder folder;
    const std::string byPath = folder.Write("plotter.ini", std::string(kProfile));
    // A name of its own beside the module, so parallel runs do not meet.
    const std::string besideName = "zared-host-" + std::to_string(GetCurrentProcessId()) + ".ini";
    const std::string beside = wh::ProgramFolder() + besideName;
    ASSERT_TRUE(CopyFileA(byPath.c_str(), beside.c_str(), FALSE));

    struct Case {
        const char *what;
        std::string profileName;
        const char *mode;
        std::string foundPath;
        const char *driver;
    };
    const Case cases[] = {
        {"full path, mode from the profile", byPath, nullptr, byPath, "pen plotter"},
        {"full path, mode given", byPath, "Other", byPath, "other driver"},
        {"name beside the module", besideName, nullptr, beside, "pen plotter"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // A null mode leaves the choice to ~Mode in the profile, which names Plotter. A given mode
        // overrides it, so "Other" leads to the driver of the [Other] section.
        void *setup = filter.CreateSetup(wh::Filter::Get().Module(), c.profileName.c_str(), c.mode, 0);
        ASSERT_NE(setup, nullptr);
        const SetupBlock block = ReadSetup(setup);
        EXPECT_EQ(block.magic, kSetupMagic);
        EXPECT_STREQ(block.driverName, c.driver);
        // The found path may differ in case from the one asked for, as Windows file names ignore
        // case.
        EXPECT_EQ(_stricmp(block.profilePath, c.foundPath.c_str()), 0) << block.profilePath;
        // Only the [Plotter] section has colours and fonts, so these checks apply just where the
        // profile chose the mode.
        if (c.mode == nullptr) {
            EXPECT_STREQ(block.modeSection, "Plotter");
            EXPECT_STREQ(block.colorTableSource, "file");
            EXPECT_EQ(block.colorCount, 2);
            EXPECT_EQ(block.colorsUsed, 0);  // "file" in any case leaves the colours unused
            // The blue value 300 keeps its low eight bits: 300 - 256 = 44.
            EXPECT_EQ(block.colors[0][2], 44);
            EXPECT_STREQ(block.colorNames[0], "Red, light");
            EXPECT_EQ(block.colors[1][1], 128);
            EXPECT_EQ(block.fontSubstitutionCount, 1);
            // Font[001] lands in slot 0, whereas for colours slot 0 belongs to Color[000]. The
            // space before the comma is not part of the name.
            EXPECT_STREQ(block.symbolSetNames[0], "ADMUUARP");
            EXPECT_STREQ(block.fontNames[0], "Swiss:Helvetica");
        }
        EXPECT_EQ(filter.DestroySetup(setup), 0);
    }
    // This copy lies outside the temporary folder, so the test has to delete it itself.
    DeleteFileA(beside.c_str());
}

TEST(SetupTest, WithoutAProfileTheDefaultsHold) {
    const wh::FilterExports &filter = wh::Filter::Get().Exports();
    // With no profile name there is nothing to look up, and the call still succeeds with built-in
    // values.
    void *setup = filter.CreateSetup(nullptr, nullptr, nullptr, 0);
    ASSERT_NE(setup, nullptr);
    const SetupBlock block = ReadSetup(setup);
    EXPECT_STREQ(block.driverName, "vx_gdf.0");
    EXPECT_STREQ(block.colorTableSource, "FILE");
    EXPECT_STREQ(block.profilePath, "");
    EXPECT_EQ(block.colorCount, 0);
    EXPECT_EQ(filter.DestroySetup(setup), 0);
}

// The system's own profile reading agrees with the platform layer's: a
// repeated section is read where it first stands, and a header line without
// ']' opens no section.
TEST(SetupTest, TheFirstSectionOfANameHoldsItsKeys) {
    wh::TempFolder folder;
    const std::string path = folder.Write("repeated.ini",
                                          std::string("[vx_gdf]\r\n~Mode=Plotter\r\n[Plotter]\r\nColorTableSource=file\r\n"
                                                      "[Other\r\nDriver=first\r\n[plotter]\r\nDriver=second\r\n"));
    const wh::FilterExports &filter = wh::Filter::Get().Exports();
    void *setup = filter.CreateSetup(nullptr, path.c_str(), nullptr, 0);
    ASSERT_NE(setup, nullptr);
    const SetupBlock block = ReadSetup(setup);
    EXPECT_STREQ(block.driverName, "first");
    EXPECT_STREQ(block.colorTableSource, "file");
    EXPECT_EQ(filter.DestroySetup(setup), 0);
}

TEST(SetupTest, AProfileWithoutADriverIsRefused) {
    wh::TempFolder folder;
    // The mode names a section that the profile does not have, so no Driver entry can be found.
    // The result is a null handle and there is nothing to destroy.
    const std::string path = folder.Write("empty.ini", std::string("[vx_gdf]\r\n~Mode=None\r\n"));
    EXPECT_EQ(wh::Filter::Get().Exports().CreateSetup(nullptr, path.c_str(), nullptr, 0), nullptr);
}

}  // namespace
