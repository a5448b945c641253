/*
 * Checks GetPrivateProfileStringA on real files: how sections, keys, quotes and defaults are read,
 * how results are cut to the buffer, and when a file is read again. Contents are kept between
 * lookups and shared by threads, and ZpProfileReads counts the reads. A file changed a moment ago
 * is not kept, so a test that relies on a kept copy calls AgeFile before the lookup that fills it,
 * and only then changes the file.
 */
#include "support/temp_dir.h"
#include "zplatform/testing.h"
#include "zplatform/win32.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

namespace {

// The text for the table of lookups below, with CR LF and LF line ends mixed. In the UMLAUT line
// the = ends the hex escape; a digit or a letter from A to F in its place would be read as part of
// it.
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
    "[Unclosed\n"
    "AfterUnclosed=still standard\n"
    "[Open=a key of standard\n"
    "UMLAUT\xC4=folded?\n"
    "[vx_gdf]\n"
    "Later=second section of the same name\n";

// size is what the call is told. expected is the text after cutting, and its length is the
// expected return value too.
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
    // Blanks around names and values fall away, and one matching pair of quotes is taken off,
    // while mixed or lone quotes stay. Empty= is a value, so its default is not used. A size of 5
    // leaves four characters and the NUL: Standard becomes Stan, and a long default is cut the
    // same way.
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
        // A line without ']' opens no section: it stays a line of the one it is in.
        {"standard", "AfterUnclosed", "", 260, "still standard"},
        {"standard", "[Open", "", 260, "a key of standard"},
        {"Unclosed", "AfterUnclosed", "dflt", 260, "dflt"},
        {"Open", "AfterUnclosed", "dflt", 260, "dflt"},
        {"standard", "umlaut\xE4", "no", 260, "no"},  // only A-Z fold
        {"standard", "UMLAUT\xC4", "no", 260, "folded?"},
        {"vx_gdf", "~Mode", "", 5, "Stan"},
        {"vx_gdf", "~Mode", "", 1, ""},
        {"vx_gdf", "Missing", "long default", 5, "long"},
    };
    for (const Lookup &c : cases) {
        SCOPED_TRACE(std::string(c.section) + "/" + c.key);
        // Eight bytes more than the call is told of, to show a write past the end.
        std::vector<char> buffer(c.size + 8, '#');
        const DWORD got = GetPrivateProfileStringA(c.section, c.key, c.defaultValue, buffer.data(), c.size,
                                                   path.c_str());
        EXPECT_STREQ(buffer.data(), c.expected);
        EXPECT_EQ(got, DWORD(std::string(c.expected).size()));
        for (size_t i = c.size; i < buffer.size(); ++i) ASSERT_EQ(buffer[i], '#') << "written past the buffer";
    }
}

TEST(Profile, MissingOrUnusableFilesReadAsEmpty) {
    zt::TempDir folder("zplatform-test");
    const std::string missing = folder.PathOf("none.ini");
    const std::string directory = folder.Path();
    // The cast gives the null pointer the type of the other entries; the list's type could not be
    // deduced without it.
    for (const char *file : {missing.c_str(), directory.c_str(), "", static_cast<const char *>(nullptr)}) {
        // The old text would show if the call left the buffer alone. The 7 expected below is the
        // length of the default.
        char buffer[32] = "junk";
        EXPECT_EQ(GetPrivateProfileStringA("vx_gdf", "~Mode", "default", buffer, sizeof buffer, file), 7u);
        EXPECT_STREQ(buffer, "default");
    }
}

TEST(Profile, SurvivesLongLinesAndBinaryJunk) {
    zt::TempDir folder("zplatform-test");
    // 100000 characters for a buffer of 260: the lookup must return the first 259 and end them
    // with a NUL.
    std::string junk = "[s]\nkey=" + std::string(100000, 'v') + "\n";
    // 37 is odd, so 256 steps meet each byte value once, and 4096 bytes hold each one 16 times,
    // with NUL, line ends and brackets among them.
    for (int i = 0; i < 4096; ++i) junk.push_back(char(i * 37 % 256));
    // The length is given because the text holds a NUL, where append would otherwise stop; it must
    // change with the text. The line end in front closes the last line of junk, so that [t] starts
    // a line.
    junk.append("\n[t]\nafter=ok\nnul=be\0fore\n", 26);
    junk.append("\n[u]\nx=y", 8);  // no line end at the end of the file
    const std::string path = folder.Write("junk.ini", junk);

    char buffer[260];
    EXPECT_EQ(GetPrivateProfileStringA("s", "key", "", buffer, sizeof buffer, path.c_str()), 259u);
    EXPECT_EQ(std::string(buffer), std::string(259, 'v'));
    EXPECT_EQ(GetPrivateProfileStringA("t", "after", "", buffer, sizeof buffer, path.c_str()), 2u);
    EXPECT_STREQ(buffer, "ok");
    // The value stops at the NUL inside its line, so only two characters come back.
    EXPECT_EQ(GetPrivateProfileStringA("t", "nul", "", buffer, sizeof buffer, path.c_str()), 2u);
    EXPECT_STREQ(buffer, "be");
    EXPECT_EQ(GetPrivateProfileStringA("u", "x", "", buffer, sizeof buffer, path.c_str()), 1u);
    EXPECT_STREQ(buffer, "y");
}

TEST(Profile, ListsSectionsAndKeysWhenNoneIsNamed) {
    zt::TempDir folder("zplatform-test");
    const std::string path = folder.Write("list.ini", "[One]\na=1\nB=2\n[two]\nc=3\n[three\n[ONE]\nd=4\n");
    char buffer[64];
    // The count takes in the NUL after each name but not the closing one: One and two give 4 + 4 =
    // 8, and got + 1 covers the whole list. [three opens no section, and ONE repeats the first
    // name, so neither is listed.
    DWORD got = GetPrivateProfileStringA(nullptr, nullptr, "", buffer, sizeof buffer, path.c_str());
    EXPECT_EQ(std::string(buffer, got + 1), std::string("One\0two\0\0", 9));
    got = GetPrivateProfileStringA("one", nullptr, "", buffer, sizeof buffer, path.c_str());
    // The key d stands under the second section of this name, so it is missing from the list. Keys
    // keep the case they have in the file.
    EXPECT_EQ(std::string(buffer, got + 1), std::string("a\0B\0\0", 5));
    // Cut lists still end in two NULs.
    got = GetPrivateProfileStringA(nullptr, nullptr, "", buffer, 7, path.c_str());
    // Two of the 7 bytes go to the closing NULs, which leaves 5: One, its NUL and the t of two.
    EXPECT_EQ(got, 5u);
    EXPECT_EQ(std::string(buffer, 7), std::string("One\0t\0\0", 7));
}

// Sets a file's times to `secondsAgo` in the past, as for a profile that
// has been in place a while, and waits out the file clock's step (its change
// time is now: a file changed that recently is never kept).
void AgeFile(const std::string &path, int secondsAgo) {
    timespec now{};
    ::clock_gettime(CLOCK_REALTIME, &now);
    // Sets access and modification time in whole seconds, so two files aged to the same second
    // agree in both.
    const timespec times[2] = {{now.tv_sec - secondsAgo, 0}, {now.tv_sec - secondsAgo, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
    // The wait has to follow utimensat, which itself sets the change time to now.
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
}

// Looks the key up in section s. The default is empty, so a missing key or file gives the same
// result as an empty value.
std::string Read(const std::string &path, const char *key) {
    char buffer[64];
    GetPrivateProfileStringA("s", key, "", buffer, sizeof buffer, path.c_str());
    return buffer;
}

TEST(Profile, AnUnchangedFileIsReadOnceForAnyNumberOfLookups) {
    zt::TempDir folder("zplatform-test");
    const std::string path = folder.Write("cached.ini", "[s]\na=1\nb=2\n");
    AgeFile(path, 10);
    // The counter runs on through the whole process, so only the difference tells. Without AgeFile
    // above, the file could be too fresh to keep and would be read again.
    const unsigned long before = ZpProfileReads();
    for (int i = 0; i < 300; ++i) ASSERT_EQ(Read(path, i % 2 ? "a" : "b"), i % 2 ? "1" : "2");
    EXPECT_EQ(ZpProfileReads() - before, 1u);
}

// Every way a file can change is seen at the next lookup, however alike the
// new version is in size and times.
TEST(Profile, AChangedFileIsReadAgain) {
    zt::TempDir folder("zplatform-test");
    const std::string path = folder.Write("changing.ini", "[s]\na=1\n");
    AgeFile(path, 100);
    // Fills the kept copy. Without this lookup there would be no old version that could wrongly
    // answer the next one.
    ASSERT_EQ(Read(path, "a"), "1");

    folder.Write("changing.ini", "[s]\na=2\n");  // same size, new times
    AgeFile(path, 50);
    EXPECT_EQ(Read(path, "a"), "2");

    const std::string other = folder.Write("other.ini", "[s]\na=3\n");  // same size and times, new inode
    AgeFile(other, 50);
    // The rename puts another inode under the path while the size stays at 8 bytes and the age at
    // 50 seconds, so size and modification time alone need not show the change.
    ASSERT_EQ(std::rename(other.c_str(), path.c_str()), 0);
    EXPECT_EQ(Read(path, "a"), "3");

    folder.Write("changing.ini", "[s]\na=40\n");  // grown
    AgeFile(path, 50);
    EXPECT_EQ(Read(path, "a"), "40");

    // Written just now, twice within one step of the file clock: never kept,
    // so the second version is not hidden behind the first.
    folder.Write("changing.ini", "[s]\na=5\n");
    EXPECT_EQ(Read(path, "a"), "5");
    folder.Write("changing.ini", "[s]\na=6\n");
    EXPECT_EQ(Read(path, "a"), "6");

    // A file that is gone must not be answered from what was kept of it.
    std::filesystem::remove(path);
    EXPECT_EQ(Read(path, "a"), "");
}

// Readers on many threads while the file is replaced: each sees one whole
// version, never a mix or a freed one.
TEST(Profile, ThreadsShareTheCacheWhileTheFileIsReplaced) {
    zt::TempDir folder("zplatform-test");
    const std::string path = folder.Write("shared.ini", "[s]\na=1\nb=1\n");
    AgeFile(path, 100);
    std::atomic<bool> stop{false};
    std::vector<std::thread> readers;
    std::atomic<int> mixed{0};
    for (int t = 0; t < 6; ++t) {
        readers.emplace_back([&] {
            while (!stop) {
                char names[64];
                const DWORD got = GetPrivateProfileStringA("s", nullptr, "", names, sizeof names, path.c_str());
                // Each version has the keys a and b, so the list is the same 4 characters
                // whichever version a reader meets. The threads only count misfits, and the main
                // thread checks the count.
                if (got != 4 || std::string(names, 4) != std::string("a\0b\0", 4)) ++mixed;
            }
        });
    }
    for (int version = 2; version < 12; ++version) {
        const std::string text = "[s]\na=" + std::to_string(version) + "\nb=" + std::to_string(version) + "\n";
        // Each version is written whole and aged under another name before the rename, so a reader
        // opens the old file or the new one, never half of one. Ages run from 98 down to 89
        // seconds, and the wait in AgeFile leaves readers at least 150 ms between renames.
        const std::string next = folder.Write("next.ini", text);
        AgeFile(next, 100 - version);
        ASSERT_EQ(std::rename(next.c_str(), path.c_str()), 0);
    }
    stop = true;
    // The readers use this test's variables by reference, so they must end before it does, and
    // before mixed is checked.
    for (std::thread &reader : readers) reader.join();
    EXPECT_EQ(mixed, 0);
    // 11 is the last version the loop wrote; a kept older copy would show here.
    EXPECT_EQ(Read(path, "a"), "11");
}

}  // namespace
