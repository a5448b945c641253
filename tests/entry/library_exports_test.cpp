// The installed libraries (the drawing library, the platform library and the
// convert library) export what their public headers declare, and nothing
// else: no C++ symbol of what is linked into them, and no test hook. Only the
// hooked copies that the tests run with add the hooks of the testing headers.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <memory>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "qzgdi/errors.h"

namespace {

// Runs nm over the library's dynamic symbol table and keeps the name column. The set is empty when
// the pipe cannot be opened, and also when nm fails, because its error text is thrown away;
// callers must reject an empty set before comparing it.
std::set<std::string> Exported(const std::string &library) {
    const std::string command = "nm -D --defined-only '" + library + "' 2>/dev/null";
    std::unique_ptr<FILE, int (*)(FILE *)> pipe(popen(command.c_str(), "r"), pclose);
    std::set<std::string> names;
    if (!pipe) return names;
    // The linker and the C start-up code can define these in a shared object although no header
    // declares them, so leaving them in would break the comparison.
    const std::set<std::string> linkerSymbols = {"_init", "_fini", "_edata", "_end", "__bss_start"};
    char line[4096];
    while (fgets(line, sizeof line, pipe.get()) != nullptr) {
        std::istringstream fields(line);
        std::string address, type, name;
        if (fields >> address >> type >> name && linkerSymbols.count(name) == 0) names.insert(name);
    }
    return names;
}

// The functions a header declares with its export macro.
std::set<std::string> Declared(const std::vector<std::string> &headers, const std::string &macro) {
    // The character class stops at the first semicolon or parenthesis, so a match cannot run past
    // one declaration, yet it may cross line breaks. For example, DL_API int DlFoo(int x) captures
    // DlFoo, the word before the parenthesis.
    const std::regex declaration(macro + R"([^;(]*?\b(\w+)\s*\()");
    std::set<std::string> names;
    for (const std::string &header : headers) {
        std::ifstream in(std::string(ZARED_SOURCE_DIR) + "/" + header);
        // ASSERT macros need a void function, so an unreadable header is recorded as a failure
        // here and the loop goes on without its names.
        EXPECT_TRUE(in) << header;
        std::stringstream text;
        text << in.rdbuf();
        const std::string source = text.str();
        for (std::sregex_iterator it(source.begin(), source.end(), declaration), end; it != end; ++it) {
            const std::string name = (*it)[1];
            if (name.rfind("__", 0) != 0) names.insert(name);  // not the macro's own definition
        }
    }
    return names;
}

// The names in `a` that are not in `b`.
std::vector<std::string> Missing(const std::set<std::string> &a, const std::set<std::string> &b) {
    std::vector<std::string> names;
    for (const std::string &name : a)
        if (b.count(name) == 0) names.push_back(name);
    return names;
}

// Comparing both one-sided differences with an empty list makes a failure print just the offending
// names.
void ExpectSame(const std::set<std::string> &exported, const std::set<std::string> &declared) {
    EXPECT_EQ(Missing(exported, declared), std::vector<std::string>{}) << "exported but not declared";
    EXPECT_EQ(Missing(declared, exported), std::vector<std::string>{}) << "declared but not exported";
}

struct Library {
    const char *path;
    std::vector<std::string> headers;
    const char *macro;
};

const std::vector<std::string> kDrawingHeaders = {"drawing/include/qzgdi/dl.h"};
const std::vector<std::string> kPlatformHeaders = {
    "platform/include/zplatform/win32.h", "platform/include/zplatform/optutil.h",
    "platform/include/zplatform/module.h", "platform/include/zplatform/memory.h",
    "platform/include/zplatform/metafile.h", "platform/include/zplatform/temp_files.h"};

std::vector<std::string> With(std::vector<std::string> headers, const std::string &more) {
    headers.push_back(more);
    return headers;
}

TEST(LibraryExportsTest, EachLibraryExportsItsCInterfaceOnly) {
    std::vector<Library> libraries = {
        {QZGDI_LIBRARY_PATH, kDrawingHeaders, "DL_API"},
        {ZPLATFORM_LIBRARY_PATH, kPlatformHeaders, "ZP_API"},
        {QZGDI_TEST_HOOKS_LIBRARY_PATH, With(kDrawingHeaders, "drawing/include/qzgdi/testing.h"), "DL_API"},
        {ZPLATFORM_TEST_HOOKS_LIBRARY_PATH, With(kPlatformHeaders, "platform/include/zplatform/testing.h"), "ZP_API"},
    };
#if defined(ZAREDCONVERT_LIBRARY_PATH)
    libraries.push_back({ZAREDCONVERT_LIBRARY_PATH, {"include/zared/zared_convert.h"}, "ZARED_CONVERT_API"});
#endif
    for (const Library &library : libraries) {
        SCOPED_TRACE(library.path);
        const std::set<std::string> exported = Exported(library.path);
        ASSERT_FALSE(exported.empty());
        ExpectSame(exported, Declared(library.headers, library.macro));
    }
}

// The one list of the operations names functions the library has, each by
// its own name (the trace's).
TEST(LibraryExportsTest, EveryListedOperationIsAFunctionOfTheDrawingLibrary) {
    const std::set<std::string> exported = Exported(QZGDI_LIBRARY_PATH);
    std::vector<std::string> notExported;
#define EXPECT_EXPORTED(id, number, name) \
    if (exported.count("Dl" #name) == 0) notExported.push_back("Dl" #name);
    DL_OPERATIONS(EXPECT_EXPORTED)
#undef EXPECT_EXPORTED
    EXPECT_EQ(notExported, std::vector<std::string>{});
}

}  // namespace
