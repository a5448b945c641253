/*
 * Registers modules by an address inside their code, then reads back their file names and string
 * tables through the Win32-style calls. The first test uses the test program itself and the
 * library that holds GlobalAlloc; the second loads two copies of one module file with dlopen. Each
 * handle returned by registration stays usable until it is unregistered, and the first test checks
 * that dropping one module leaves the other working.
 */
#include "support/temp_dir.h"
#include "zplatform/module.h"
#include "zplatform/win32.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include <dlfcn.h>

#include <cstring>
#include <string>

namespace {

namespace fs = std::filesystem;

// Never called: only its address matters, as a point that lies within the test program's own
// image.
void functionInTheProgram() {}

// The string is built from the returned length and not up to a NUL, so a wrong count shows up in
// the comparison, and a count of 0 gives an empty string.
std::string moduleFileName(HMODULE module) {
    char buffer[MAX_PATH];
    const DWORD length = GetModuleFileNameA(module, buffer, sizeof buffer);
    return std::string(buffer, length);
}

TEST(Module, RegisteredModulesKnowTheirFileAndStrings) {
    const ZpStringEntry programStrings[] = {{1, "~Mode"}, {2, "Driver"}, {7, ""}};
    const ZpStringEntry libraryStrings[] = {{1, "other one"}};
    HINSTANCE program = ZpRegisterModule(reinterpret_cast<const void *>(&functionInTheProgram), programStrings, 3);
    HINSTANCE library = ZpRegisterModule(reinterpret_cast<const void *>(&GlobalAlloc), libraryStrings, 1);
    ASSERT_NE(program, nullptr);
    ASSERT_NE(library, nullptr);
    EXPECT_NE(program, library);

    // The link is resolved first because the module's name is expected to be the real path of the
    // executable, which a null module must give as well.
    const std::string self = fs::canonical("/proc/self/exe").string();
    EXPECT_EQ(moduleFileName(program), self);
    EXPECT_EQ(moduleFileName(nullptr), self);
    const std::string libraryPath = moduleFileName(library);
    // rfind with position 0 can match only at the start, so this is a prefix test that leaves the
    // library's suffix open.
    EXPECT_EQ(fs::path(libraryPath).filename().string().rfind("libzplatform", 0), 0u) << libraryPath;
    EXPECT_EQ(libraryPath, fs::canonical(libraryPath).string());

    char buffer[16];
    struct Case {
        HINSTANCE instance;
        UINT id;
        int max;
        const char *expected;
    };
    const Case cases[] = {
        {program, 1, 16, "~Mode"}, {program, 2, 16, "Driver"}, {library, 1, 16, "other one"},
        {program, 2, 4, "Dri"},    {program, 7, 16, ""},       {program, 99, 16, ""},
        {library, 2, 16, ""},      {nullptr, 1, 16, ""},
    };
    // The size counts the terminator: "Driver" with a size of 4 gives "Dri" and a result of 3. An
    // unknown id, an empty entry and a null instance all give 0 and an empty string, and the '#'
    // fill proves that the terminator was really written.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.id);
        std::memset(buffer, '#', sizeof buffer);
        EXPECT_EQ(LoadStringA(c.instance, c.id, buffer, c.max), int(std::strlen(c.expected)));
        EXPECT_STREQ(buffer, c.expected);
    }
    // With a size of 0 there is no room even for a terminator, so only the result is checked.
    EXPECT_EQ(LoadStringA(program, 1, buffer, 0), 0);

    // Cut to the buffer, the way every text is.
    char small[6];
    // Six bytes hold five characters of the path and the NUL, and the result counts the characters
    // alone.
    EXPECT_EQ(GetModuleFileNameA(program, small, sizeof small), 5u);
    EXPECT_EQ(std::string(small), self.substr(0, 5));

    ZpUnregisterModule(program);
    EXPECT_EQ(GetModuleFileNameA(program, buffer, sizeof buffer), 0u);
    EXPECT_EQ(LoadStringA(program, 1, buffer, sizeof buffer), 0);
    // The library's table must outlive the program's removal; "other one" has 9 characters.
    EXPECT_EQ(LoadStringA(library, 1, buffer, sizeof buffer), 9);
    ZpUnregisterModule(library);
    EXPECT_EQ(ZpRegisterModule(nullptr, nullptr, 0), nullptr);
}

// Two copies of the same module file, loaded under their own names, are two
// modules with their own file names.
TEST(Module, CopiesOfOneModuleFileKeepTheirOwnNames) {
    zt::TempDir folder("zplatform-test");
    fs::create_directories(fs::path(folder.Path()) / "a");
    fs::create_directories(fs::path(folder.Path()) / "b");
    const std::string first = fs::canonical(fs::path(folder.Path())).string() + "/a/first.oro";
    const std::string second = fs::canonical(fs::path(folder.Path())).string() + "/b/second.LZW";
    fs::copy_file(ZARED_MODULE_PATH, first);
    fs::copy_file(ZARED_MODULE_PATH, second);
    void *one = dlopen(first.c_str(), RTLD_NOW | RTLD_LOCAL);
    void *two = dlopen(second.c_str(), RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(one, nullptr) << dlerror();
    ASSERT_NE(two, nullptr) << dlerror();
    ASSERT_NE(one, two);
    void *inOne = dlsym(one, "ImportFile");
    void *inTwo = dlsym(two, "ImportFile");
    ASSERT_NE(inOne, nullptr);
    ASSERT_NE(inTwo, nullptr);

    const ZpStringEntry strings[] = {{1, "one"}};
    HINSTANCE firstModule = ZpRegisterModule(inOne, strings, 1);
    // A null table with a count of 0 is a valid registration. Looking up id 1 here must give
    // nothing, although the first copy has a string under that id.
    HINSTANCE secondModule = ZpRegisterModule(inTwo, nullptr, 0);
    EXPECT_EQ(moduleFileName(firstModule), first);
    EXPECT_EQ(moduleFileName(secondModule), second);
    char buffer[8];
    EXPECT_EQ(LoadStringA(secondModule, 1, buffer, sizeof buffer), 0);
    // Both registrations go before dlclose, while the addresses they were made from are still
    // mapped.
    ZpUnregisterModule(firstModule);
    ZpUnregisterModule(secondModule);
    dlclose(two);
    dlclose(one);
}

}  // namespace
