// The module as a host sees it before importing anything: its exports by
// name and by ordinal, the DLLs it needs, its version block and string table.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstring>
#include <set>
#include <string>

#include "entry/version.h"
#include "host.h"

namespace {

// The names in the module's export table, read from its PE headers.
std::set<std::string> ExportedNames(HMODULE module) {
    // The handle of a loaded module is the address it is mapped at, so the offsets in its headers
    // can be added to it directly. The casts assume the 32-bit PE layout; a 64-bit module would
    // need other header types.
    const auto *base = reinterpret_cast<const uint8_t *>(module);
    const auto *dos = reinterpret_cast<const IMAGE_DOS_HEADER *>(base);
    const auto *nt = reinterpret_cast<const IMAGE_NT_HEADERS32 *>(base + dos->e_lfanew);
    const IMAGE_DATA_DIRECTORY &entry = nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_EXPORT];
    std::set<std::string> names;
    // A zero address means the module has no export table. Without this test the base of the
    // module itself would be read as an export directory.
    if (entry.VirtualAddress == 0) return names;
    const auto *exports = reinterpret_cast<const IMAGE_EXPORT_DIRECTORY *>(base + entry.VirtualAddress);
    const auto *nameTable = reinterpret_cast<const DWORD *>(base + exports->AddressOfNames);
    // The name table holds offsets of zero-terminated strings, not pointers. An export that has
    // only an ordinal has no entry here and would go unnoticed.
    for (DWORD i = 0; i < exports->NumberOfNames; ++i) names.insert(reinterpret_cast<const char *>(base + nameTable[i]));
    return names;
}

// The DLLs a module imports from, in upper case.
std::set<std::string> ImportedDlls(HMODULE module) {
    const auto *base = reinterpret_cast<const uint8_t *>(module);
    const auto *dos = reinterpret_cast<const IMAGE_DOS_HEADER *>(base);
    const auto *nt = reinterpret_cast<const IMAGE_NT_HEADERS32 *>(base + dos->e_lfanew);
    const IMAGE_DATA_DIRECTORY &entry = nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
    std::set<std::string> dlls;
    // With no import table this points at the module's own DOS header. The loop tests the
    // directory address before it looks at the descriptor, so that header is never read as one.
    const auto *import = reinterpret_cast<const IMAGE_IMPORT_DESCRIPTOR *>(base + entry.VirtualAddress);
    // The descriptor array carries no count; an entry whose name offset is zero ends it.
    for (; entry.VirtualAddress != 0 && import->Name != 0; ++import) {
        std::string name = reinterpret_cast<const char *>(base + import->Name);
        // Windows ignores case in DLL names but a set of strings does not, so "pqmut.dll" has to
        // become "PQMUT.DLL" before it can be looked up.
        for (char &c : name) c = char(std::toupper(static_cast<unsigned char>(c)));
        dlls.insert(name);
    }
    return dlls;
}

TEST(ModuleTest, EveryExportIsFoundByNameAndByOrdinalAtTheSameAddress) {
    HMODULE module = wh::Filter::Get().Module();
    ASSERT_NE(module, nullptr);
    std::set<std::string> expected;
    for (const wh::ExportName &e : wh::kExports) {
        SCOPED_TRACE(e.name);
        expected.insert(e.name);
        FARPROC byName = GetProcAddress(module, e.name);
        // The ordinal travels in the low word of the name pointer; GetProcAddress takes a pointer
        // with a zero high word as a number.
        FARPROC byOrdinal = GetProcAddress(module, MAKEINTRESOURCEA(e.ordinal));
        // Two failed lookups would also compare equal, so the null check is needed beside the
        // comparison.
        EXPECT_NE(byName, nullptr);
        EXPECT_EQ(byName, byOrdinal);
    }
    // Nothing else, and no decorated forms ("ImportGR@16").
    EXPECT_EQ(ExportedNames(module), expected);
    EXPECT_EQ(wh::Filter::Get().Exports().KRVGetFilterVersion(), 0x8000001);
}

TEST(ModuleTest, TheDllsNeedNothingButWindowsAndEachOther) {
    // The allowed names must be written in upper case, since ImportedDlls returns them that way.
    // The dll field of a case may have any case, because it only goes to GetModuleHandleA.
    const std::set<std::string> windows = {"KERNEL32.DLL", "USER32.DLL", "GDI32.DLL", "MSVCRT.DLL"};
    struct Case {
        const char *dll;
        std::set<std::string> ours;
    };
    const Case cases[] = {
        {"zared32.oro", {"QZGDI32.DLL", "PQMUT.DLL"}},
        {"QZGDI32.DLL", {"PQMUT.DLL"}},  // for the memory limit
        {"pqmut.dll", {}},
    };
    // GetModuleHandleA finds only what is already loaded in the process and loads nothing itself,
    // so the filter has to be there first.
    wh::Filter::Get();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.dll);
        HMODULE module = GetModuleHandleA(c.dll);
        ASSERT_NE(module, nullptr);
        for (const std::string &dll : ImportedDlls(module)) {
            // The check runs one way: a DLL that is not on either list fails, while a listed DLL
            // that is no longer imported passes.
            EXPECT_TRUE(windows.count(dll) == 1 || c.ours.count(dll) == 1) << dll;
        }
    }
}

// The version block, read as a host reads it.
class VersionBlock {
public:
    // A file without version data and a failed read both end in an empty buffer, so callers need
    // only ask Empty() before the first query.
    explicit VersionBlock(const std::string &path) {
        DWORD ignored = 0;
        const DWORD size = GetFileVersionInfoSizeA(path.c_str(), &ignored);
        data_.resize(size);
        if (size == 0 || !GetFileVersionInfoA(path.c_str(), 0, size, data_.data())) data_.clear();
    }
    bool Empty() const { return data_.empty(); }
    // The result points into data_ and is valid only as long as this object lives. The length
    // counts bytes for the fixed block and the translation, but characters for a string entry.
    const void *Query(const std::string &subBlock, UINT *length) {
        void *value = nullptr;
        *length = 0;
        if (!VerQueryValueA(data_.data(), subBlock.c_str(), &value, length)) return nullptr;
        return value;
    }
    std::string Text(const char *entry) {
        UINT length = 0;
        // The folder name is the language and the code page in hexadecimal, 0409 and 04E4 (1252).
        // Text under another pair is not found.
        const auto *text = static_cast<const char *>(Query(std::string("\\StringFileInfo\\040904E4\\") + entry, &length));
        // A missing entry becomes a visible word, since building a string from a null pointer is
        // undefined and the failure message should show what happened.
        return text == nullptr ? std::string("<missing>") : std::string(text);
    }

private:
    std::vector<uint8_t> data_;
};

TEST(ModuleTest, TheVersionBlockTellsHostsTheFormatAndTheVersions) {
    using namespace zared;  // the version values of entry/version.h
    VersionBlock block(wh::Filter::Get().Path());
    ASSERT_FALSE(block.Empty());

    UINT length = 0;
    const auto *fixed = static_cast<const VS_FIXEDFILEINFO *>(block.Query("\\", &length));
    ASSERT_NE(fixed, nullptr);
    ASSERT_GE(length, sizeof(VS_FIXEDFILEINFO));
    EXPECT_EQ(fixed->dwSignature, 0xFEEF04BDu);
    // Each DWORD packs two version parts, the earlier one in the high word: parts 3 and 2 would
    // give 0x00030002. The shift binds tighter than the bitwise or, so no brackets are needed.
    EXPECT_EQ(fixed->dwFileVersionMS, DWORD(kFileVersion[0]) << 16 | kFileVersion[1]);
    EXPECT_EQ(fixed->dwFileVersionLS, DWORD(kFileVersion[2]) << 16 | kFileVersion[3]);
    EXPECT_EQ(fixed->dwProductVersionMS, DWORD(kProductVersion[0]) << 16 | kProductVersion[1]);
    EXPECT_EQ(fixed->dwProductVersionLS, DWORD(kProductVersion[2]) << 16 | kProductVersion[3]);
    // The low word is the fourth part of the file version. It is pinned as a literal, so changing
    // kFileVersion alone makes this fail.
    EXPECT_EQ(fixed->dwFileVersionLS & 0xFFFF, 4037u);
    EXPECT_EQ(fixed->dwFileType, DWORD(VFT_DLL));
    EXPECT_EQ(fixed->dwFileOS & VOS__WINDOWS32, DWORD(VOS__WINDOWS32));

    const auto *translation = static_cast<const WORD *>(block.Query("\\VarFileInfo\\Translation", &length));
    ASSERT_NE(translation, nullptr);
    // One language and code page pair is two WORDs, four bytes, which is what the next two lines
    // read.
    ASSERT_GE(length, 4u);
    EXPECT_EQ(translation[0], kVersionLanguage);
    EXPECT_EQ(translation[1], kVersionCodePage);

    const struct {
        const char *entry;
        const char *value;
    } entries[] = {
        {"FilterDefinitions", kVersionFilterDefinitions}, {"FileDescription", kVersionFileDescription},
        {"FileVersion", kVersionFileVersion},             {"ProductVersion", kVersionProductVersion},
        {"InternalName", kVersionInternalName},           {"OriginalFilename", kVersionOriginalFilename},
        {"CompanyName", kVersionCompanyName},             {"ProductName", kVersionProductName},
        {"LegalCopyright", kVersionLegalCopyright},
    };
    for (const auto &e : entries) EXPECT_EQ(block.Text(e.entry), e.value) << e.entry;
    // The loop above would accept whatever entry/version.h says; this line fixes the actual text.
    EXPECT_EQ(std::string(kVersionFilterDefinitions), "IBM Graphics Data Format (GDDM),0,.GDF");
}

TEST(ModuleTest, TheStringTableIsAResourceOfTheModule) {
    const struct {
        UINT id;
        const char *text;
    } strings[] = {
        {1, "~Mode"}, {4, "Driver"}, {5, "ColorTableSource"}, {7, "Font"},
        {8, "Color"}, {9, "FILE"},   {5124, "GDF Import"},
    };
    for (const auto &s : strings) {
        char buffer[260] = {};
        // LoadStringA returns the length without the closing zero, so "Font" gives 4 and a missing
        // string gives 0.
        EXPECT_EQ(LoadStringA(wh::Filter::Get().Module(), s.id, buffer, sizeof buffer), int(std::strlen(s.text)));
        EXPECT_STREQ(buffer, s.text) << s.id;
    }
}

}  // namespace
