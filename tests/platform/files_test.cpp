/*
 * Checks the Win32 file calls of zplatform on real folders: where OpenFile searches, how the
 * Windows and temporary folders are reported, and what names GetTempFileNameA makes. Each test has
 * a work folder with cwd and windows inside it. The current folder, the Windows folder and TMPDIR
 * belong to the whole process, so SetUp saves or sets them and TearDown puts them back. Names made
 * with number 0 are held in memory until forgotten, which the tests follow through ZpTempFileHeld
 * and ZpForgetTempFile.
 */
#include "support/temp_dir.h"
#include "zplatform/temp_files.h"
#include "zplatform/testing.h"
#include "zplatform/win32.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <optional>
#include <regex>
#include <set>
#include <string>

namespace {

namespace fs = std::filesystem;

// Runs the test body in a folder of its own and restores everything global.
struct FilesTest : ::testing::Test {
    void SetUp() override {
        // Must come before the move below, or it would name the work folder.
        previous = fs::current_path();
        fs::create_directories(fs::path(work.Path()) / "cwd");
        fs::current_path(fs::path(work.Path()) / "cwd");
        fs::create_directories(fs::path(work.Path()) / "windows");
        ZpSetWindowsDirectory(work.PathOf("windows").c_str());
        // The optional keeps unset apart from set but empty, so TearDown can restore either.
        if (const char *tmp = std::getenv("TMPDIR")) savedTmpdir = tmp;
    }
    void TearDown() override {
        // Leaves the work folder first, because work is destroyed after TearDown and the process
        // should not stand in it then. The null below brings back the default Windows folder.
        fs::current_path(previous);
        ZpSetWindowsDirectory(nullptr);
        if (savedTmpdir)
            setenv("TMPDIR", savedTmpdir->c_str(), 1);
        else
            unsetenv("TMPDIR");
    }
    // Resolves links, so an expected path matches even if the temporary folder is reached through
    // one. fs::canonical throws when the file does not exist, so write the file before asking.
    std::string canonical(const std::string &path) { return fs::canonical(path).string(); }

    zt::TempDir work{"zplatform-test"};
    fs::path previous;
    std::optional<std::string> savedTmpdir;
};

// both.ini lies in both folders and the one in cwd must win; onlywin.ini is found by the second
// step. The files are written before the table, which needs them for its canonical paths.
TEST_F(FilesTest, OpenFileFindsFilesInTheCurrentThenTheWindowsFolder) {
    work.Write("windows/both.ini", "w");
    work.Write("cwd/both.ini", "c");
    work.Write("windows/onlywin.ini", "w");
    work.Write("cwd/sub/rel.ini", "r");
    work.Write("windows/sub/winsub.ini", "w");
    fs::create_directories(fs::path(work.Path()) / "cwd" / "adir");
    struct Case {
        const char *name;
        std::string expected;  // empty: not found
    };
    const Case cases[] = {
        {"both.ini", canonical(work.PathOf("cwd/both.ini"))},
        {"onlywin.ini", canonical(work.PathOf("windows/onlywin.ini"))},
        {"sub/rel.ini", canonical(work.PathOf("cwd/sub/rel.ini"))},
        {"./sub/../both.ini", canonical(work.PathOf("cwd/both.ini"))},
        {"sub/winsub.ini", ""},  // a name with a folder is not searched for
        {"missing.ini", ""},
        {"adir", ""},  // only regular files count
        {"", ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        OFSTRUCT record;
        // Filled with 0x7F, so a szPathName that was left alone or not ended cannot match by luck.
        std::memset(&record, 0x7F, sizeof record);
        const HFILE result = OpenFile(c.name, &record, OF_EXIST);
        if (c.expected.empty()) {
            EXPECT_EQ(result, HFILE_ERROR);
            EXPECT_NE(record.nErrCode, 0);
        } else {
            EXPECT_NE(result, HFILE_ERROR);
            EXPECT_EQ(record.szPathName, c.expected);
        }
    }
    // An absolute name is expected back just as it was given, so canonical is not used here.
    const std::string absolute = work.PathOf("windows/onlywin.ini");
    OFSTRUCT record;
    EXPECT_NE(OpenFile(absolute.c_str(), &record, OF_EXIST), HFILE_ERROR);
    EXPECT_EQ(record.szPathName, absolute);
}

TEST_F(FilesTest, OpenFileCutsLongPathsToItsRecord) {
    // Each round adds 26 characters to the 3 of cwd, so eight rounds give 211, more than the 128
    // of OFS_MAXPATHNAME even without the work folder's own path.
    std::string deep = "cwd";
    while (deep.size() < 200) deep += "/a-rather-long-folder-name";
    const std::string file = work.Write(deep + "/p.ini", "x");
    OFSTRUCT record;
    std::memset(&record, 0x7F, sizeof record);
    ASSERT_NE(OpenFile(file.c_str(), &record, OF_EXIST), HFILE_ERROR);
    // The call succeeds although the path is cut: the record holds the first 127 characters and a
    // NUL. A long path can therefore not be opened again from szPathName.
    EXPECT_EQ(std::strlen(record.szPathName), size_t(OFS_MAXPATHNAME - 1));
    EXPECT_EQ(file.compare(0, OFS_MAXPATHNAME - 1, record.szPathName), 0);
}

TEST_F(FilesTest, WindowsFolderFollowsTheWindowsReturnConvention) {
    ZpSetWindowsDirectory(nullptr);
    char buffer[64];
    // Success returns the length without the NUL, 10 for /etc/zared. Too small a buffer returns
    // the length with it, 11, and is left untouched. The slash at the end of /opt/conf/ is
    // dropped, which gives 9.
    EXPECT_EQ(GetWindowsDirectoryA(buffer, sizeof buffer), 10u);
    EXPECT_STREQ(buffer, "/etc/zared");
    std::memset(buffer, '#', sizeof buffer);
    EXPECT_EQ(GetWindowsDirectoryA(buffer, 10), 11u);  // no room for the NUL: size needed
    EXPECT_EQ(buffer[0], '#');
    ZpSetWindowsDirectory("/opt/conf/");
    EXPECT_EQ(GetWindowsDirectoryA(buffer, sizeof buffer), 9u);
    EXPECT_STREQ(buffer, "/opt/conf");
}

TEST_F(FilesTest, TempPathIsTmpdirMadeAbsoluteWithATrailingSlash) {
    struct Case {
        const char *tmpdir;  // null: unset
        std::string expected;
    };
    // A relative folder is taken from the current one, once, so the names made
    // in it stay valid wherever their user goes next.
    const std::string current = fs::current_path().string();
    const std::string parent = fs::current_path().parent_path().string();
    // No folder named here exists, so ./here/../there is worked out from the text alone. An empty
    // TMPDIR counts as unset. A parent that is / already ends in a slash and gets no second one.
    const Case cases[] = {
        {nullptr, "/tmp/"},
        {"/var/scratch", "/var/scratch/"},
        {"/var/scratch/", "/var/scratch/"},
        {"relative/dir", current + "/relative/dir/"},
        {"./here/../there", current + "/there/"},
        {"..", parent + (parent == "/" ? "" : "/")},
        {"", "/tmp/"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.tmpdir ? c.tmpdir : "(unset)");
        if (c.tmpdir)
            setenv("TMPDIR", c.tmpdir, 1);
        else
            unsetenv("TMPDIR");
        char buffer[MAX_PATH];
        // For /tmp/ this is 5, without the NUL; the call with room for 2 returns 6, the size
        // needed with it.
        EXPECT_EQ(GetTempPathA(sizeof buffer, buffer), DWORD(c.expected.size()));
        EXPECT_EQ(std::string(buffer), c.expected);
        EXPECT_EQ(GetTempPathA(2, buffer), DWORD(c.expected.size() + 1));
    }
}

// The file is held in memory (zplatform/temp_files.h): a new name every
// time, none of them on disk, each held until it is forgotten once.
TEST_F(FilesTest, TempFileNameHoldsANewNameOffTheDisk) {
    const std::string folder = work.PathOf("tmp");
    fs::create_directories(folder);
    // 64 random bits in the name; the number returned is its low 32 bits.
    const std::regex shape(folder + "/TMP[0-9A-F]{16}\\.TMP");
    std::set<std::string> names;
    for (int i = 0; i < 5; ++i) {
        char name[MAX_PATH];
        const UINT number = GetTempFileNameA(folder.c_str(), "TMPXYZ", 0, name);
        ASSERT_NE(number, 0u);
        EXPECT_TRUE(std::regex_match(name, shape)) << name;
        // With .TMP right behind them, the eight digits must be the last of the name: 0x2A would
        // need 0000002A.TMP.
        char hex[16];
        std::snprintf(hex, sizeof hex, "%08X.TMP", number);
        EXPECT_NE(std::string(name).find(hex), std::string::npos) << name << " " << hex;
        EXPECT_NE(ZpTempFileHeld(name), 0);
        names.insert(name);
    }
    EXPECT_EQ(names.size(), 5u);
    // Checked while all five names are still held, so holding a name puts nothing in the folder.
    EXPECT_TRUE(fs::is_empty(folder));
    for (const std::string &name : names) {
        EXPECT_NE(ZpForgetTempFile(name.c_str()), 0);
        EXPECT_EQ(ZpTempFileHeld(name.c_str()), 0);
        EXPECT_EQ(ZpForgetTempFile(name.c_str()), 0) << "forgotten once";
    }
    EXPECT_EQ(ZpTempFileHeld(nullptr), 0);
    EXPECT_EQ(ZpForgetTempFile(nullptr), 0);
}

TEST_F(FilesTest, TempFileNamesCannotBeUsedUpOrRedirected) {
    const std::string folder = work.PathOf("full");
    fs::create_directories(folder);
    const std::string target = work.PathOf("target");
    // Another user took every name a 16-bit counter could give, half of them
    // with dangling links to a file of theirs.
    for (unsigned n = 1; n <= 0xFFFF; ++n) {
        char name[64];
        std::snprintf(name, sizeof name, "%s/P%04X.TMP", folder.c_str(), n);
        if (n % 2 == 0)
            ASSERT_EQ(::symlink(target.c_str(), name), 0);
        else
            std::ofstream(name).put('x');
    }
    for (int i = 0; i < 3; ++i) {
        char name[MAX_PATH];
        ASSERT_NE(GetTempFileNameA(folder.c_str(), "P", 0, name), 0u);
        struct stat status {};
        // lstat, not stat: stat follows a dangling link and fails as well, so a taken name would
        // look free.
        EXPECT_NE(::lstat(name, &status), 0) << name << " is a name of no file yet";
        EXPECT_NE(ZpTempFileHeld(name), 0);
        // Held names belong to the process, not to the test, so each is given up again.
        ZpForgetTempFile(name);
    }
    EXPECT_FALSE(fs::exists(target));
}

TEST_F(FilesTest, TempFileNameWithANumberOnlyMakesTheName) {
    char name[MAX_PATH];
    // A number other than 0 comes back unchanged, and its low 16 bits make the name: 0x12ABCD
    // gives ABCD, 0x2a gives 002A. The folder need not exist, and a slash at its end is not
    // doubled.
    EXPECT_EQ(GetTempFileNameA("/nonexistent/dir/", "ab", 0x12ABCD, name), 0x12ABCDu);
    EXPECT_STREQ(name, "/nonexistent/dir/abABCD.TMP");
    EXPECT_EQ(GetTempFileNameA("/nonexistent/dir", "", 0x2a, name), 0x2Au);
    EXPECT_STREQ(name, "/nonexistent/dir/002A.TMP");
    EXPECT_FALSE(fs::exists("/nonexistent/dir/002A.TMP"));
    // A folder that does not exist, or a file, cannot hold a new file.
    EXPECT_EQ(GetTempFileNameA("/nonexistent/dir", "ab", 0, name), 0u);
    const std::string plain = work.PathOf("plain");
    std::ofstream(plain).put('x');
    EXPECT_EQ(GetTempFileNameA(plain.c_str(), "ab", 0, name), 0u);
    EXPECT_EQ(GetTempFileNameA((plain + "/").c_str(), "ab", 0, name), 0u);
}

TEST_F(FilesTest, TempFileNameNeverWritesPastMaxPath) {
    struct Case {
        std::string folder;
        const char *prefix;
        bool fits;
    };
    // The slash and 246 letters make 247; another slash, abc and 0007.TMP add 12, giving 259. With
    // the NUL that fills MAX_PATH, so one more letter is too long.
    const std::string longest = "/" + std::string(MAX_PATH - 1 - 1 - 3 - 8 - 1, 'd');  // exactly 259 in all
    const Case cases[] = {
        {longest, "abc", true},
        {longest + "d", "abc", false},
        {"/" + std::string(400, 'd'), "abc", false},
        {"", "abc", false},
        {"/tmp", "a/b", false},  // a prefix must not lead into another folder
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.folder.size());
        // The 64 bytes past MAX_PATH stand guard and are checked after refusals too.
        char out[MAX_PATH + 64];
        std::memset(out, '#', sizeof out);
        // The number 7 asks for a name only, so these folders need not exist.
        const UINT got = GetTempFileNameA(c.folder.c_str(), c.prefix, 7, out);
        EXPECT_EQ(got != 0, c.fits);
        if (c.fits) {
            EXPECT_EQ(std::strlen(out), size_t(MAX_PATH - 1));
        }
        for (size_t i = MAX_PATH; i < sizeof out; ++i) ASSERT_EQ(out[i], '#');
    }
    EXPECT_EQ(GetTempFileNameA(nullptr, "abc", 0, nullptr), 0u);
}

}  // namespace
