// The profile: where it is found and how its mode section, colour table and
// font substitutions are read.
#include <cstring>

#include "entry/module.h"
#include "setup/setup.h"

namespace zared {

namespace {

// Separator of directories on this platform. The Windows directory gets one
// appended when it does not end in it.
#if defined(_WIN32)
constexpr char kDirectorySeparator = '\\';
#else
constexpr char kDirectorySeparator = '/';
#endif
constexpr char kProfileExtension[] = ".INI";
constexpr char kDefaultDriver[] = "vx_gdf";
constexpr char kDefaultDriverSuffix[] = ".0";

// Room for a key name loaded from the string table, and for the key made
// from it and a three-digit number.
constexpr int kKeyNameSize = 64;
constexpr int kNumberedKeySize = kKeyNameSize + 16;

void ModuleFileName(char (&name)[kTextField]) {
    name[0] = 0;
    GetModuleFileNameA(ModuleInstance(), name, kTextField);
    name[kTextField - 1] = 0;  // a cut name need not be terminated
}

// The module's file name with its extension (the last "." of the file part
// and what follows) replaced by ".INI"; without an extension ".INI" is
// appended. Cut to the field when it does not fit.
void ModuleProfileName(const char *module, char (&name)[kTextField]) {
    const char *base = strrchr(module, kDirectorySeparator);
    base = base != nullptr ? base + 1 : module;
    const char *dot = strrchr(base, '.');
    const size_t stem = dot != nullptr ? size_t(dot - module) : strlen(module);
    CopyText(name, module);
    if (stem < strlen(name)) name[stem] = 0;
    const size_t used = strlen(name);
    CopyText(name + used, int(kTextField - used), kProfileExtension);
}

const char *FileNamePart(const char *path) {
    const char *slash = strrchr(path, kDirectorySeparator);
    return slash != nullptr ? slash + 1 : path;
}

// True when the file exists; `found` (a field) then holds its full path.
bool ProfileExists(const char *candidate, char *found) {
    OFSTRUCT record{};
    if (OpenFile(candidate, &record, OF_EXIST) == HFILE_ERROR) return false;
    // The record holds 127 characters: a path that filled it may be cut, and
    // the candidate itself is used then.
    const size_t reported = strnlen(record.szPathName, OFS_MAXPATHNAME);
    const bool complete = reported > 0 && reported < size_t(OFS_MAXPATHNAME - 1);
    CopyText(found, kTextField, complete ? record.szPathName : candidate);
    return true;
}

DWORD ReadModeKey(const SetupBlock *block, const char *key, char *value, DWORD size) {
    return GetPrivateProfileStringA(block->modeSection, key, "", value, size, block->profilePath);
}

// The key "<prefix>[nnn]" of a numbered list.
void NumberedKey(UINT prefixId, int number, char (&key)[kNumberedKeySize]) {
    char prefix[kKeyNameSize];
    LoadModuleString(prefixId, prefix, kKeyNameSize);
    wsprintfA(key, "%s[%03d]", prefix, number);
}

}  // namespace

int ModuleNameEndsWith(const char *suffix) {
    char name[kTextField];
    ModuleFileName(name);
    const size_t nameLength = strlen(name);
    const size_t suffixLength = strlen(suffix);
    if (nameLength < suffixLength) return 0;
    return EqualsIgnoreAsciiCase(name + nameLength - suffixLength, suffix) ? 1 : 0;
}

int FindProfile(char *path) {
    // 1: the name as given.
    if (path[0] != 0 && ProfileExists(path, path)) return 0;

    // 2: beside the module: the given name in the module's directory, or the
    // module's own name with the profile extension.
    char module[kTextField];
    ModuleFileName(module);
    char moduleProfile[kTextField];
    ModuleProfileName(module, moduleProfile);
    char candidate[kTextField] = {};
    if (path[0] != 0) {
        char *end = DlGetDirectory(candidate, kTextField, module);
        if (end == nullptr || DlAppendPath(end, size_t(kTextField - (end - candidate)), path) != 0) {
            candidate[0] = 0;
        }
    } else {
        CopyText(candidate, moduleProfile);
    }
    if (candidate[0] != 0 && ProfileExists(candidate, path)) return 0;

    // 3: the Windows directory, with the given name or the module's profile
    // name. The candidate is kept in `path` whether or not it exists.
    char windows[kTextField] = {};
    const UINT length = GetWindowsDirectoryA(windows, kTextField);
    if (length == 0 || length >= UINT(kTextField)) return 1;
    size_t used = strlen(windows);
    if (used == 0 || windows[used - 1] != kDirectorySeparator) {
        if (used + 1 >= size_t(kTextField)) return 1;
        windows[used++] = kDirectorySeparator;
        windows[used] = 0;
    }
    const char *name = path[0] != 0 ? path : FileNamePart(moduleProfile);
    if (DlAppendPath(windows + used, size_t(kTextField) - used, name) != 0) return 1;
    CopyText(path, kTextField, windows);
    OFSTRUCT record{};
    return OpenFile(path, &record, OF_EXIST) != HFILE_ERROR ? 0 : 1;
}

int ApplySetupDefaults(SetupBlock *block) {
    block->modeSection[0] = 0;
    CopyText(block->driverName, kDefaultDriver);
    const size_t used = strlen(block->driverName);
    CopyText(block->driverName + used, int(sizeof block->driverName - used), kDefaultDriverSuffix);
    LoadModuleString(kStringFileSource, block->colorTableSource, kTextField);
    block->colorsUsed = 0;
    return 1;
}

int ReadModeSection(SetupBlock *block) {
    // Without a mode section name no "Driver" can be found.
    if (block->modeSection[0] == 0) return 0;
    char key[kKeyNameSize];
    LoadModuleString(kStringDriverKey, key, kKeyNameSize);
    if (ReadModeKey(block, key, block->driverName, sizeof block->driverName) == 0) return 0;

    LoadModuleString(kStringColorSourceKey, key, kKeyNameSize);
    ReadModeKey(block, key, block->colorTableSource, 10);

    ReadColorTable(block);
    ReadFontSubstitutions(block);

    char fileSource[kKeyNameSize];
    LoadModuleString(kStringFileSource, fileSource, kKeyNameSize);
    block->colorsUsed = EqualsIgnoreAsciiCase(block->colorTableSource, fileSource) ? 0 : block->colorCount;
    return 1;
}

// Colour entries: "(red, green, blue), "name"".
void ReadColorTable(SetupBlock *block) {
    int i = 0;
    for (; i < kMaxColors; ++i) {
        char key[kNumberedKeySize];
        NumberedKey(kStringColorPrefix, i, key);
        char value[kColorEntryText];
        if (ReadModeKey(block, key, value, sizeof value) == 0) break;

        uint8_t *rgb = block->colors[i];
        rgb[0] = rgb[1] = rgb[2] = 0;
        block->colorNames[i][0] = 0;
        TokenCursor cursor{value};
        const char *token = NextToken(&cursor, "( ,");
        if (token == nullptr) continue;
        rgb[0] = uint8_t(DecimalValue(token));
        if ((token = NextToken(&cursor, ", ")) == nullptr) continue;
        rgb[1] = uint8_t(DecimalValue(token));
        if ((token = NextToken(&cursor, ", )")) == nullptr) continue;
        rgb[2] = uint8_t(DecimalValue(token));
        // What stands between the closing parenthesis and the opening quote.
        if (NextToken(&cursor, ",\"") == nullptr) continue;
        CopyText(block->colorNames[i], NextToken(&cursor, "\""));
    }
    block->colorCount = i;
}

// Font entries: "SYMBOLSET , "font name"", numbered from 1.
void ReadFontSubstitutions(SetupBlock *block) {
    int i = 0;
    for (; i < kMaxFontSubstitutions; ++i) {
        char key[kNumberedKeySize];
        NumberedKey(kStringFontPrefix, i + 1, key);
        char value[kFontEntryText];
        if (ReadModeKey(block, key, value, sizeof value) == 0) break;

        block->symbolSetNames[i][0] = 0;
        block->fontNames[i][0] = 0;
        TokenCursor cursor{value};
        char *symbolSet = NextToken(&cursor, ",");
        if (symbolSet == nullptr) continue;
        if (symbolSet[0] != '"') {
            // The form has one blank before the comma: the last character goes.
            symbolSet[strlen(symbolSet) - 1] = 0;
            CopyText(block->symbolSetNames[i], symbolSet);
        }
        // The blank between the comma and the opening quote.
        if (NextToken(&cursor, ",\"") == nullptr) continue;
        CopyText(block->fontNames[i], NextToken(&cursor, ",\""));
    }
    block->fontSubstitutionCount = i;
}

}  // namespace zared
