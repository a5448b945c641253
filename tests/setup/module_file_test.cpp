// What the module's own file name decides: refusal of .LZW modules and the
// profile named after the module, beside it or in the Windows directory.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "setup_fixture.h"
#include "zplatform/testing.h"

namespace setup_test {
namespace {

// As much as a profile needs to be accepted: a mode key, its section and a driver. The driver text
// "beside" tells in a test that this file was the one read.
constexpr char kProfile[] = "[vx_gdf]\n~Mode=Main\n[Main]\nDriver=beside\n";

// The tests load copies of the module under chosen names, because the name rules depend on the
// file that the code was loaded from and not on an argument.
class ModuleFileTest : public ::testing::Test {
protected:
    void SetUp() override { ZpSetWindowsDirectory(windows.Path().c_str()); }
    void TearDown() override { ZpSetWindowsDirectory(nullptr); }

    TempDir windows;
    TempDir modules;
};

TEST_F(ModuleFileTest, ModulesNamedLzwAreRefused) {
    struct Case {
        const char *file;
        bool accepted;
    };
    // Only the last extension counts, in any case. "LZW" and "xlzw" have no dot and so no
    // extension, and "x.lzw.oro" ends in .oro.
    const Case cases[] = {
        {"x.lzw", false}, {"x.LZW", false}, {"x.Lzw", false}, {"LZW", true}, {"x.lzw.oro", true}, {"xlzw", true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.file);
        ModuleCopy module(modules.PathOf(c.file));
        ASSERT_TRUE(module.Loaded());
        // The setup is declared after the module and so destroyed before it. The order matters:
        // the handle calls the destroy function of this copy, which must still be loaded then.
        SetupHandle setup(module.Api().create(nullptr, nullptr, nullptr, 0), module.Api());
        EXPECT_EQ(bool(setup), c.accepted);
    }
}

TEST_F(ModuleFileTest, TheProfileBesideTheModuleIsNamedAfterIt) {
    struct Case {
        const char *module;
        const char *profile;
    };
    // Only the last extension of the file name is replaced: "filter.v2.oro" keeps its ".v2". A dot
    // in a directory name is no extension, so for "dir.d/zared32" the ending is appended.
    const Case cases[] = {
        {"zared32.oro", "zared32.INI"},
        {"zared32", "zared32.INI"},
        {"filter.v2.oro", "filter.v2.INI"},
        {"dir.d/zared32", "dir.d/zared32.INI"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.module);
        // A new folder for each case, since the first two share the profile name zared32.INI and
        // the second would otherwise pass with the file of the first.
        TempDir folder;
        folder.Write(c.profile, kProfile);
        ModuleCopy module(folder.PathOf(c.module));
        ASSERT_TRUE(module.Loaded());
        SetupHandle setup(module.Api().create(nullptr, nullptr, nullptr, 0), module.Api());
        ASSERT_TRUE(setup);
        const auto block = setup.Block();
        EXPECT_STREQ(block->profilePath, folder.PathOf(c.profile).c_str());
        EXPECT_STREQ(block->driverName, "beside");
    }
}

// The extension in capitals or in small letters, the capitals first, beside
// the module and in the Windows directory alike.
TEST_F(ModuleFileTest, TheModulesProfileIsFoundWhateverTheCaseOfItsExtension) {
    struct Case {
        const char *name;
        std::vector<const char *> besideModule;  // profiles written there; each one's Driver is its name
        std::vector<const char *> inWindows;
        const char *found;  // the Driver read
    };
    // The order these cases fix is .INI and then .ini beside the module, and after that the
    // Windows directory. "zared32.Ini" matches neither spelling, so the default driver "vx_gdf.0"
    // remains. The cases need a file system that tells capitals from small letters.
    const Case cases[] = {
        {"small letters beside", {"zared32.ini"}, {}, "zared32.ini"},
        {"both beside: capitals first", {"zared32.ini", "zared32.INI"}, {}, "zared32.INI"},
        {"small letters in the Windows directory", {}, {"zared32.ini"}, "zared32.ini"},
        {"beside wins over the Windows directory", {"zared32.ini"}, {"zared32.INI"}, "zared32.ini"},
        {"mixed case is another file", {"zared32.Ini"}, {}, "vx_gdf.0"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TempDir folder;
        TempDir windowsFolder;
        // Takes the place of the fixture's directory for this case, so no profile from an earlier
        // case is found.
        ZpSetWindowsDirectory(windowsFolder.Path().c_str());
        for (const char *name : c.besideModule) folder.Write(name, std::string("[vx_gdf]\n~Mode=M\n[M]\nDriver=") + name);
        for (const char *name : c.inWindows)
            windowsFolder.Write(name, std::string("[vx_gdf]\n~Mode=M\n[M]\nDriver=") + name);
        ModuleCopy module(folder.PathOf("zared32.oro"));
        ASSERT_TRUE(module.Loaded());
        SetupHandle setup(module.Api().create(nullptr, nullptr, nullptr, 0), module.Api());
        ASSERT_TRUE(setup);
        EXPECT_STREQ(setup.Block()->driverName, c.found);
    }
}

TEST_F(ModuleFileTest, AGivenNameIsLookedForBesideTheModule) {
    modules.Write("custom.ini", kProfile);
    ModuleCopy module(modules.PathOf("zared32.oro"));
    ASSERT_TRUE(module.Loaded());
    // The name has no directory part, and the fixture's Windows directory is empty, so the file
    // can only be found through the module's own folder.
    SetupHandle setup(module.Api().create(nullptr, "custom.ini", nullptr, 0), module.Api());
    ASSERT_TRUE(setup);
    EXPECT_STREQ(setup.Block()->profilePath, modules.PathOf("custom.ini").c_str());
}

TEST_F(ModuleFileTest, TheModulesProfileIsFoundInTheWindowsDirectoryOnlyWhenNoneIsBesideIt) {
    windows.Write("zared32.INI", "[vx_gdf]\n~Mode=Main\n[Main]\nDriver=windows\n");
    ModuleCopy module(modules.PathOf("zared32.oro"));
    ASSERT_TRUE(module.Loaded());
    {
        SetupHandle setup(module.Api().create(nullptr, nullptr, nullptr, 0), module.Api());
        ASSERT_TRUE(setup);
        EXPECT_STREQ(setup.Block()->profilePath, windows.PathOf("zared32.INI").c_str());
        EXPECT_STREQ(setup.Block()->driverName, "windows");
    }
    // The module stays loaded while the new profile appears. The next setup has to search again
    // and must not hold on to the file in the Windows directory that it found before.
    modules.Write("zared32.INI", kProfile);
    SetupHandle setup(module.Api().create(nullptr, nullptr, nullptr, 0), module.Api());
    ASSERT_TRUE(setup);
    EXPECT_STREQ(setup.Block()->driverName, "beside");
}

}  // namespace
}  // namespace setup_test
