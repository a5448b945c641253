// The temporary attribute file: where its name comes from and that it is gone
// after the conversion.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "qzgdi/testing.h"
#include "run/conversion.h"
#include "support/conversion.h"
#include "support/gdf_writer.h"
#include "zplatform/optutil.h"
#include "zared/zared_status.h"
#include "zplatform/temp_files.h"

using namespace zared;

namespace {

namespace fs = std::filesystem;

class TempFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        qzgdi::testing::Reset();
        UTClearOptions();
        directory_ = fs::temp_directory_path() /
                     ("zt-attr-" + std::to_string(getpid()) + "-" +
                      ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // A folder left by an earlier process with the same id is emptied first, because the tests
        // count the files in it.
        fs::remove_all(directory_);
        fs::create_directories(directory_);
    }
    void TearDown() override {
        qzgdi::testing::Reset();
        UTClearOptions();
        std::error_code ignored;
        fs::remove_all(directory_, ignored);
    }

    // Option 338487: eight bytes that are not read, then the directory.
    void SetDirectoryOption(const std::string &directory) {
        // The size passed on counts the eight leading bytes and the closing zero: the text /tmp/
        // gives 8 + 5 + 1 = 14.
        std::vector<char> value(8, 'x');
        value.insert(value.end(), directory.begin(), directory.end());
        value.push_back(0);
        ASSERT_EQ(UTSetOption(UT_OPTION_TEMP_DIRECTORY, value.data(), DWORD(value.size())), 0);
    }

    std::vector<std::string> FilesInDirectory() const {
        std::vector<std::string> names;
        for (const auto &entry : fs::directory_iterator(directory_)) names.push_back(entry.path().filename());
        return names;
    }

    static std::string SystemTempDirectory() {
        char buffer[MAX_PATH] = {};
        GetTempPathA(MAX_PATH, buffer);
        return buffer;
    }

    fs::path directory_;
};

bool SameDirectory(const fs::path &file, const fs::path &directory) {
    // Compares the folders themselves, so a trailing separator or a symbolic link makes no
    // difference. With an error code given, a folder that does not exist yields false instead of
    // an exception.
    std::error_code error;
    return fs::equivalent(file.parent_path(), directory, error);
}

TEST_F(TempFileTest, TheDirectoryComesFromTheOptionUtility) {
    SetDirectoryOption(directory_.string() + "/");
    char name[MAX_PATH] = {};
    EXPECT_NE(MakeTempFileName("", 0, name), 0u);
    const fs::path made(name);
    EXPECT_TRUE(SameDirectory(made, directory_)) << name;
    // An empty prefix is replaced by TMP, as is a null one in the next test; ABC below is used as
    // given.
    EXPECT_EQ(made.filename().string().rfind("TMP", 0), 0u) << name;
    EXPECT_NE(ZpTempFileHeld(name), 0) << "made, and held in memory";
    ZpForgetTempFile(name);

    char named[MAX_PATH] = {};
    MakeTempFileName("ABC", 0, named);
    EXPECT_EQ(fs::path(named).filename().string().rfind("ABC", 0), 0u) << named;
    EXPECT_NE(std::string(name), std::string(named));
}

TEST_F(TempFileTest, WithoutTheOptionTheSystemTemporaryDirectoryIsUsed) {
    struct Case {
        const char *name;
        std::function<void()> options;
    };
    // The second row has the right layout under another number: 8 bytes, the 9 of /tmp/else and
    // the closing zero make 18. The third has the right number and an empty text. Both must be
    // treated as if no option were set.
    const Case cases[] = {
        {"no option set", [] {}},
        {"another option only", [] { ASSERT_EQ(UTSetOption(12, "abcdefgh/tmp/else", 18), 0); }},
        {"empty directory text", [this] { SetDirectoryOption(""); }},
    };
    for (const Case &c : cases) {
        UTClearOptions();
        c.options();
        char name[MAX_PATH] = {};
        EXPECT_NE(MakeTempFileName(nullptr, 0, name), 0u) << c.name;
        const fs::path made(name);
        EXPECT_TRUE(SameDirectory(made, SystemTempDirectory())) << c.name << ": " << name;
        EXPECT_EQ(made.filename().string().rfind("TMP", 0), 0u) << c.name << ": " << name;
        ZpForgetTempFile(name);
    }
}

// The attribute file is held in memory: a picture whose attribute stack stays
// small never puts it in the folder; one whose stack grows large has it there
// from then on, and both leave nothing behind.
TEST_F(TempFileTest, TheAttributeFileReachesTheFolderOnlyWhenItGrowsLarge) {
    SetDirectoryOption(directory_.string() + "/");
    struct Case {
        const char *name;
        int pushes;  // push-and-set colour orders: three bytes of the stack each
        bool reachesTheFolder;
    };
    // At three bytes a push, 100 make 300 bytes and 30000 make 90000, past the 65536 of 64 KiB.
    const Case cases[] = {{"a small stack", 100, false}, {"a stack past 64 KiB", 30000, true}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        zt::GdfWriter gdf;
        gdf.Header(0, 0, 1000, 800);
        for (int i = 0; i < c.pushes; ++i) gdf.Order(0x4A, {uint8_t(1 + i % 7)});
        std::vector<size_t> seen;  // files in the folder at some progress calls
        int calls = 0;
        zt::ConvertOptions options;
        options.answer = [&](int32_t kind, int32_t code) {
            // Progress calls 1, 1001, 2001 and so on are sampled, since listing the folder at each
            // of 30000 would be slow. The small case has one sample, which is both front and back;
            // in the large one the last, at call 29001, falls where the stack holds about 87000
            // bytes.
            if (kind == 0 && code == 0 && ++calls % 1000 == 1) seen.push_back(FilesInDirectory().size());
            return 0;
        };
        const zt::Conversion conversion = zt::Convert(gdf.Bytes(), options);
        EXPECT_EQ(conversion.result, 0);
        ASSERT_FALSE(seen.empty());
        EXPECT_EQ(seen.front(), 0u);
        EXPECT_EQ(seen.back(), c.reachesTheFolder ? 1u : 0u);
        EXPECT_TRUE(FilesInDirectory().empty());
    }
}

TEST_F(TempFileTest, AnAttributeFileThatCannotBeOpenedLeavesNothingBehind) {
    SetDirectoryOption(directory_.string() + "/");
    zt::GdfWriter gdf;
    gdf.Header(0, 0, 1000, 800).Raw({0x00, 0x00, 0x00});
    // Fails just the mode used for the attribute file, so the input still opens and the 7 cannot
    // come from it.
    qzgdi::testing::FailFileOpenMode(DL_OPEN_CREATE_READWRITE);
    const zt::Conversion c = zt::Convert(gdf.Bytes());
    EXPECT_EQ(c.result, ZARED_STATUS_CANNOT_OPEN);
    EXPECT_TRUE(FilesInDirectory().empty());
}

// A folder that cannot hold the attribute file fails that conversion: 7 is
// reported and returned, and the picture is begun and ended with no drawing.
TEST_F(TempFileTest, ATemporaryFolderThatCannotBeUsedFailsTheConversion) {
    // An ordinary file in the place of a folder: the path exists, but nothing can be made below
    // it.
    const std::string plainFile = (directory_ / "plain").string();
    std::FILE *file = std::fopen(plainFile.c_str(), "w");
    ASSERT_NE(file, nullptr);
    std::fclose(file);
    struct Case {
        const char *name;
        std::string option;  // empty: no option, the folder comes from TMPDIR
        std::string tmpdir;
    };
    const Case cases[] = {
        {"option names a missing folder", "/nonexistent-zt-folder/", "/tmp"},
        {"option names a file", plainFile + "/", "/tmp"},
        {"TMPDIR names a missing folder", "", "/nonexistent-zt-folder"},
        {"relative TMPDIR of a missing folder", "", "nonexistent-zt-folder/below"},
    };
    const char *saved = std::getenv("TMPDIR");
    // Copied because setenv may make the pointer from getenv invalid; saved itself is afterwards
    // used just to tell whether the variable was set.
    const std::string savedTmpdir = saved != nullptr ? saved : "";
    zt::GdfWriter gdf;
    // The order draws a line from 0,0 to 100,100, so the missing DlPolyline in the checks below
    // shows that the orders were not run rather than that there was nothing to draw.
    gdf.Header(0, 0, 1000, 800).Order(0xC1, gdf.Points({{0, 0}, {100, 100}}));
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        UTClearOptions();
        if (!c.option.empty()) SetDirectoryOption(c.option);
        zt::ConvertOptions options;
        // TMPDIR changes at the last moment, so the preparations of Convert still see the usual
        // one. It is put back before the checks, and unset if it was unset.
        options.beforeImport = [&] { setenv("TMPDIR", c.tmpdir.c_str(), 1); };
        const zt::Conversion conversion = zt::Convert(gdf.Bytes(), options);
        if (saved != nullptr)
            setenv("TMPDIR", savedTmpdir.c_str(), 1);
        else
            unsetenv("TMPDIR");
        EXPECT_EQ(conversion.result, ZARED_STATUS_CANNOT_OPEN);
        const std::vector<std::string> lines = conversion.TraceLines();
        EXPECT_EQ(std::count(lines.begin(), lines.end(), "Status 3 7 0 0 0"), 1);
        EXPECT_EQ(std::count(lines.begin(), lines.end(), "DlEndPicture"), 1);
        EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                                [](const std::string &line) { return line.rfind("DlPolyline", 0) == 0; }),
                  0);
    }
}

}  // namespace
