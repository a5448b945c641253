// CreateSetup and DestroySetup: defaults without a profile, refusals, the
// profile search and the cutting of long texts.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <string>
#include <thread>

#include "qzgdi/testing.h"
#include "setup_fixture.h"
#include "zplatform/testing.h"

namespace setup_test {
namespace {

class CreateSetupTest : public ::testing::Test {
protected:
    // Points the search at an empty folder, so a profile on the machine running the tests cannot
    // be found there. TearDown undoes this before the two folders go, as members are destroyed
    // after it.
    void SetUp() override { ZpSetWindowsDirectory(windows.Path().c_str()); }
    void TearDown() override {
        ZpSetWindowsDirectory(nullptr);
        ZpFailGlobalAllocAfter(-1);
        qzgdi::testing::Reset();
    }

    // A profile in `profiles` whose "vx_gdf" section names the section Main.
    std::string MainProfile(const std::string &mainLines, const std::string &name = "p.ini") const {
        // mainLines stand at the end of the file, so they may open further sections, as the large
        // profile does with Padding.
        profiles.Write(name, "[vx_gdf]\n~Mode=Main\n\n[Main]\n" + mainLines);
        return profiles.PathOf(name);
    }

    TempDir windows;
    TempDir profiles;
};

void ExpectDefaults(const SetupBlock &block) {
    EXPECT_EQ(block.magic, kSetupMagic);
    EXPECT_STREQ(block.driverName, "vx_gdf.0");
    EXPECT_STREQ(block.colorTableSource, "FILE");
    EXPECT_EQ(block.colorsUsed, 0);
    EXPECT_EQ(block.colorCount, 0);
    EXPECT_EQ(block.fontSubstitutionCount, 0);
    EXPECT_STREQ(block.modeSection, "");
    EXPECT_STREQ(block.profilePath, "");
    // The option area is compared as a block of bytes, so a field added to it later is checked for
    // zero as well.
    const FilterOptionRecord zero{};
    EXPECT_EQ(memcmp(&block.optionArea, &zero, sizeof zero), 0);
}

TEST_F(CreateSetupTest, WithoutAnyProfileTheBlockGetsTheDefaults) {
    SetupHandle setup(CreateSetup(nullptr, nullptr, nullptr, 0));
    ASSERT_TRUE(setup);
    ExpectDefaults(*setup.Block());
}

TEST_F(CreateSetupTest, AGivenProfileThatDoesNotExistIsNoError) {
    // The mode name is given and still modeSection stays empty: without a file it is not taken
    // over. A file that exists but lacks a usable driver is refused instead, as a later test
    // shows.
    SetupHandle setup(CreateSetup(nullptr, profiles.PathOf("missing.ini").c_str(), "Main", 0));
    ASSERT_TRUE(setup);
    ExpectDefaults(*setup.Block());
}

TEST_F(CreateSetupTest, ReadsTheModeSectionOfAGivenProfile) {
    const std::string path = MainProfile("Driver = Plotter 7\nColorTableSource=Own\n"
                                         "Color[000]=(1, 2, 3), \"One\"\nColor[001]=(4, 5, 6), \"Two\"\n"
                                         "Font[001]=ADMUUARP , \"Swiss:Helvetica\"\n");
    SetupHandle setup(CreateSetup(nullptr, path.c_str(), nullptr, 0));
    ASSERT_TRUE(setup);
    const auto block = setup.Block();
    EXPECT_STREQ(block->profilePath, path.c_str());
    EXPECT_STREQ(block->modeSection, "Main");
    EXPECT_STREQ(block->driverName, "Plotter 7");
    EXPECT_STREQ(block->colorTableSource, "Own");
    EXPECT_EQ(block->colorCount, 2);
    EXPECT_EQ(block->colorsUsed, 2);
    EXPECT_EQ(block->fontSubstitutionCount, 1);
    EXPECT_STREQ(block->fontNames[0], "Swiss:Helvetica");
}

// A profile of 16 MiB, the most that is read, with 256 colours and 32 fonts:
// the three hundred lookups of a setup cost one read of the file, and later
// setups none while it is unchanged.
TEST_F(CreateSetupTest, ALargeProfileIsReadOncePerSetup) {
    std::string lines = "Driver=big\n";
    // Adding 1000 and cutting the first digit pads to three: 7 becomes 1007, then 007. Colours
    // count from 000 to 255, fonts from 001 to 032.
    for (int i = 0; i < 256; ++i) lines += "Color[" + std::to_string(1000 + i).substr(1) + "]=(1, 2, 3), \"c\"\n";
    for (int i = 1; i <= 32; ++i) lines += "Font[" + std::to_string(1000 + i).substr(1) + "]=ADMUUARP , \"F\"\n";
    // Ends the Main section, so the filler does not belong to the section being looked up.
    lines += "[Padding]\n";
    // One filler line is 4 + 59 + 1 = 64 bytes. The loop stops below 16 MiB less 64, and the 28
    // bytes MainProfile puts in front still fit, so the file does not pass the limit.
    const std::string filler = "key=" + std::string(59, 'x') + "\n";
    while (lines.size() + filler.size() < (size_t(16) << 20) - 64) lines += filler;
    const std::string path = MainProfile(lines);
    // A file changed in the last moments is not kept: it may change again
    // under the same times.
    std::this_thread::sleep_for(std::chrono::milliseconds(150));

    const unsigned long before = ZpProfileReads();
    for (int setups = 1; setups <= 3; ++setups) {
        SetupHandle setup(CreateSetup(nullptr, path.c_str(), nullptr, 0));
        ASSERT_TRUE(setup);
        EXPECT_EQ(setup.Block()->colorCount, 256);
        EXPECT_EQ(setup.Block()->fontSubstitutionCount, 32);
        // The count is taken against the value from before the loop, so it must stay 1 after the
        // second and third setup, not grow to 2 and 3.
        EXPECT_EQ(ZpProfileReads() - before, 1u) << "after setup " << setups;
    }
}

TEST_F(CreateSetupTest, AGivenModeNameTakesThePlaceOfTheModeKey) {
    profiles.Write("p.ini", "[vx_gdf]\n~Mode=Main\n[Main]\nDriver=main\n[Other]\nDriver=other\n");
    SetupHandle setup(CreateSetup(nullptr, profiles.PathOf("p.ini").c_str(), "Other", 0));
    ASSERT_TRUE(setup);
    const auto block = setup.Block();
    EXPECT_STREQ(block->modeSection, "Other");
    EXPECT_STREQ(block->driverName, "other");
}

TEST_F(CreateSetupTest, AProfileWithoutAUsableDriverIsRefusedAndLeavesNothing) {
    struct Case {
        const char *what;
        const char *profile;
        const char *modeName;
    };
    // Rows hold a Driver key wherever the reason is something else, so the refusal can be put down
    // to the defect named. In the last row the broken header opens nothing, so Driver=d falls into
    // vx_gdf and Main does not exist; in the one before, the mode key stands in the second vx_gdf,
    // which is not searched.
    const Case cases[] = {
        {"no mode key", "[vx_gdf]\n[Main]\nDriver=d\n", nullptr},
        {"empty mode key", "[vx_gdf]\n~Mode=\n[Main]\nDriver=d\n", nullptr},
        {"no vx_gdf section", "[Main]\nDriver=d\n", nullptr},
        {"empty driver", "[vx_gdf]\n~Mode=Main\n[Main]\nDriver=\nColor[000]=(1, 2, 3)\n", nullptr},
        {"no driver", "[vx_gdf]\n~Mode=Main\n[Main]\nColorTableSource=FILE\n", nullptr},
        {"mode section missing", "[vx_gdf]\n~Mode=Gone\n[Main]\nDriver=d\n", nullptr},
        {"given mode missing", "[vx_gdf]\n~Mode=Main\n[Main]\nDriver=d\n", "Gone"},
        {"driver before any section", "Driver=d\n[vx_gdf]\n[Main]\nDriver=d\n", nullptr},
        {"mode key in a repeated section", "[vx_gdf]\n[Main]\nDriver=d\n[vx_gdf]\n~Mode=Main\n", nullptr},
        {"mode header without ]", "[vx_gdf]\n~Mode=Main\n[Main\nDriver=d\n", nullptr},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        profiles.Write("p.ini", c.profile);
        const size_t blocksBefore = ZpLiveGlobalBlocks();
        SetupHandle setup(CreateSetup(nullptr, profiles.PathOf("p.ini").c_str(), c.modeName, 0));
        EXPECT_FALSE(setup);
        // A caller that gets no handle has nothing to free, so a refusal must release whatever it
        // allocated.
        EXPECT_EQ(ZpLiveGlobalBlocks(), blocksBefore);
    }
}

TEST_F(CreateSetupTest, ModeAndSectionNamesMatchInAnyCase) {
    profiles.Write("p.ini", "[VX_GDF]\n~MODE=main\n[MAIN]\ndriver=d\n");
    SetupHandle setup(CreateSetup(nullptr, profiles.PathOf("p.ini").c_str(), nullptr, 0));
    ASSERT_TRUE(setup);
    EXPECT_STREQ(setup.Block()->driverName, "d");
}

// A repeated section is read where it first stands; a header without ']'
// opens nothing, so the lines after it stay in the section before.
TEST_F(CreateSetupTest, TheFirstSectionOfANameHoldsItsKeys) {
    // The broken header Other leaves Driver=first in the Main section. The second main, the same
    // name in another case, would give second and rgb if the last one won.
    profiles.Write("p.ini", "[vx_gdf]\n~Mode=Main\n[Main]\nColorTableSource=file\n[Other\nDriver=first\n"
                            "[main]\nDriver=second\nColorTableSource=rgb\n");
    SetupHandle setup(CreateSetup(nullptr, profiles.PathOf("p.ini").c_str(), nullptr, 0));
    ASSERT_TRUE(setup);
    EXPECT_STREQ(setup.Block()->driverName, "first");
    EXPECT_STREQ(setup.Block()->colorTableSource, "file");
}

TEST_F(CreateSetupTest, FindsProfilesInTheWindowsDirectory) {
    struct Case {
        const char *what;
        const char *profileName;  // null: the program's own profile name
        bool trailingSeparator;
    };
    const Case cases[] = {
        {"own name", nullptr, false},
        {"own name, directory ends in a separator", nullptr, true},
        {"given name", "given.ini", false},
        {"given name, directory ends in a separator", "given.ini", true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // A new folder for each row, so the profile written for one cannot be found by the next.
        TempDir directory;
        const std::string name = c.profileName != nullptr ? c.profileName : OwnProfileName();
        directory.Write(name, "[vx_gdf]\n~Mode=Main\n[Main]\nDriver=from windows\n");
        const std::string windowsPath = directory.Path() + (c.trailingSeparator ? "/" : "");
        ZpSetWindowsDirectory(windowsPath.c_str());

        SetupHandle setup(CreateSetup(nullptr, c.profileName, nullptr, 0));
        ASSERT_TRUE(setup);
        const auto block = setup.Block();
        // The same path is expected with and without the trailing separator, so it must not be
        // doubled when the name is added.
        EXPECT_STREQ(block->profilePath, directory.PathOf(name).c_str());
        EXPECT_STREQ(block->driverName, "from windows");
    }
}

TEST_F(CreateSetupTest, TheLibraryMustBeAtLeastAsNewAsTheFilter) {
    struct Case {
        int32_t libraryVersion;
        bool accepted;
    };
    // The limit lies between 0x8000000, refused, and 0x8000001, accepted. The numbers are compared
    // as signed, so -1 counts as older and not as the largest value.
    const Case cases[] = {
        {0x8000001, true}, {0x8000002, true}, {0x8000000, false}, {-1, false}, {0x7FFFFFFF, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.libraryVersion);
        qzgdi::testing::SetLibraryVersion(c.libraryVersion);
        const size_t blocksBefore = ZpLiveGlobalBlocks();
        {
            // The inner scope makes the handle release its block before the count below; an
            // accepted setup would otherwise still hold one.
            SetupHandle setup(CreateSetup(nullptr, nullptr, nullptr, 0));
            EXPECT_EQ(bool(setup), c.accepted);
        }
        EXPECT_EQ(ZpLiveGlobalBlocks(), blocksBefore);
    }
}

TEST_F(CreateSetupTest, AFailedAllocationGivesNoHandle) {
    ZpFailGlobalAllocAfter(0);
    SetupHandle setup(CreateSetup(nullptr, nullptr, nullptr, 0));
    ZpFailGlobalAllocAfter(-1);
    EXPECT_FALSE(setup);
}

TEST_F(CreateSetupTest, LongTextsAreCutToTheirFields) {
    const std::string section(259, 'm');
    const std::string driver(300, 'd');
    profiles.Write("p.ini", "[vx_gdf]\n~Mode=" + std::string(300, 'k') + "\n[" + section + "]\nDriver=" + driver +
                                "\nColorTableSource=FILEFILEFILE\n");
    const std::string path = profiles.PathOf("p.ini");

    // The given mode name is cut to the 259 characters of the section name.
    SetupHandle given(CreateSetup(nullptr, path.c_str(), std::string(300, 'm').c_str(), 0));
    ASSERT_TRUE(given);
    const auto block = given.Block();
    EXPECT_EQ(std::string(block->modeSection), section);
    // 264 of the 300 driver characters remain, and 9 of the 12 in FILEFILEFILE.
    EXPECT_EQ(std::string(block->driverName), driver.substr(0, 264));
    EXPECT_STREQ(block->colorTableSource, "FILEFILEF");

    // The mode key's value is read with 259 characters at most: no such section.
    profiles.Write("q.ini", "[vx_gdf]\n~Mode=" + std::string(300, 'k') + "\n[" + std::string(259, 'k') +
                                "]\nDriver=d\n");
    SetupHandle fromKey(CreateSetup(nullptr, profiles.PathOf("q.ini").c_str(), nullptr, 0));
    ASSERT_TRUE(fromKey);
    // The 300 characters of the key, cut to 259, name the section that the file does hold, so this
    // setup succeeds.
    EXPECT_EQ(std::string(fromKey.Block()->modeSection), std::string(259, 'k'));

    // A profile name longer than any path is cut and found nowhere.
    SetupHandle longName(CreateSetup(nullptr, std::string(400, 'p').c_str(), nullptr, 0));
    // A name that is found nowhere counts as no profile, so the defaults come back and not a
    // refusal.
    ASSERT_TRUE(longName);
    ExpectDefaults(*longName.Block());
}

TEST_F(CreateSetupTest, DestroySetupFreesTheBlockAndRefusesAHandleItCannotLock) {
    const size_t blocksBefore = ZpLiveGlobalBlocks();
    // Held as a plain pointer and not in a SetupHandle, whose own release would come on top of the
    // calls tested here.
    void *handle = CreateSetup(nullptr, nullptr, nullptr, 0);
    ASSERT_NE(handle, nullptr);
    EXPECT_EQ(ZpLiveGlobalBlocks(), blocksBefore + 1);
    // The handle is returned unlocked; a lock left behind by CreateSetup would show here as a
    // count above 0.
    EXPECT_EQ(ZpGlobalLockCount(handle), 0);
    EXPECT_EQ(DestroySetup(handle), 0);
    EXPECT_EQ(ZpLiveGlobalBlocks(), blocksBefore);
    // A handle already freed cannot be locked and gets -7, the same answer as null.
    EXPECT_EQ(DestroySetup(handle), -7);
    EXPECT_EQ(DestroySetup(nullptr), -7);
}

TEST(EditSetupTest, ChangesNothingAndAnswersZero) { EXPECT_EQ(EditSetup(1, 2, 3), 0); }

}  // namespace
}  // namespace setup_test
