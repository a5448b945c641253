// The filter module exports the host interface and nothing else.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <set>
#include <sstream>
#include <string>

namespace {

// Both tests use this list, so a new export has to be added only here.
const std::set<std::string> kHostInterface = {
    "GetFilterInfo", "ImportGR",  "GetFilterPref", "ImportEmbeddedGR", "CreateSetup",        "ImportCB",
    "DestroySetup",  "EditSetup", "EscapeSetup",   "ImportFile",       "KRVGetFilterVersion",
};

// Symbols the linker itself may define in any shared object.
const std::set<std::string> kLinkerSymbols = {"_init", "_fini", "_edata", "_end", "__bss_start"};

// Lists the module's dynamic symbols with nm and compares them as sets, so a missing name fails
// just like an extra one. If nm cannot run, the set stays empty and the test fails too.
TEST(ExportsTest, TheModuleDefinesExactlyTheHostInterface) {
    const std::string command = std::string("nm -D --defined-only '") + ZARED_MODULE_PATH + "' 2>/dev/null";
    std::unique_ptr<FILE, int (*)(FILE *)> pipe(popen(command.c_str(), "r"), pclose);
    ASSERT_NE(pipe, nullptr);
    std::set<std::string> exported;
    char line[1024];
    while (fgets(line, sizeof line, pipe.get()) != nullptr) {
        std::istringstream fields(line);
        std::string address, type, name;
        // A symbol line has an address, a type and a name. Lines with fewer fields are skipped.
        if (!(fields >> address >> type >> name)) continue;
        if (kLinkerSymbols.count(name) == 0) exported.insert(name);
    }
    EXPECT_EQ(exported, kHostInterface);
}

TEST(ExportsTest, EveryFunctionOfTheHostInterfaceCanBeLookedUp) {
    // RTLD_NOW resolves every function at load time, so an undefined one fails here and not at its
    // first call.
    void *module = dlopen(ZARED_MODULE_PATH, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(module, nullptr) << dlerror();
    for (const std::string &name : kHostInterface) EXPECT_NE(dlsym(module, name.c_str()), nullptr) << name;
    using VersionFunction = int32_t (*)();
    auto version = reinterpret_cast<VersionFunction>(dlsym(module, "KRVGetFilterVersion"));
    ASSERT_NE(version, nullptr);
    EXPECT_EQ(version(), 0x8000001);
    dlclose(module);
}

}  // namespace
