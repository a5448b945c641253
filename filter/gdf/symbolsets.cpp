// Symbol sets and fonts: the first pass over the symbol-set section, the
// mapping of symbol-set names to font names and the font declaration.
#include <cstring>

#include "gdf/gdf.h"
#include "run/status.h"
#include "zcommon/ascii.h"

namespace zared {

namespace {

// Decides which font stands for each symbol set and declares the fonts to the drawing device.
// CollectSymbolSets peeks at the input and reads any declarations into the context's table. With
// none it goes on to UseDefaultFonts, otherwise to MapSymbolSetFonts. Both leave their result in
// the setup block's paired name rows and count, then finish through DeclareFonts. Those setup rows
// are input as well as output: what they hold on entry takes precedence over the built-in table.
struct DefaultFont {
    const char *symbolSet;
    const char *font;
};

const DefaultFont kDefaultFontTable[] = {
    {"ADMDVECP", "Modern:Modern"},
    {"ADMUUARP", "Roman:Tms Rmn"},
    {"ADMUUCIP", "Roman:Tms Rmn Italic"},
    {"ADMUUCRP", "Roman:Tms Rmn"},
    {"ADMUUCSP", "Script:Script"},
    {"ADMUUDRP", "Swiss:Helvetica"},
    {"ADMUUFSS", "Swiss:Helvetica"},
    {"ADMUUGEP", "Roman:Tms Rmn"},
    {"ADMUUGGP", "Roman:Tms Rmn"},
    {"ADMUUGIP", "Roman:Tms Rmn"},
    {"ADMUUKRF", "Swiss:Helvetica Bold"},
    {"ADMUUKRO", "Swiss:Helvetica Bold"},
    {"ADMUUKSF", "Swiss:Helvetica Bold"},
    {"ADMUUKSO", "Swiss:Helvetica Bold"},
    {"ADMUUMOD", "Modern:Modern"},
    {"ADMUUNSF", "Swiss:Helvetica-Narrow"},
    {"ADMUUNSO", "Swiss:Helvetica-Narrow"},
    {"ADMUUORP", "Roman:Tms Rmn"},
    {"ADMUUSHD", "Swiss:Helvetica"},
    {"ADMUUSRP", "Modern:Modern"},
    {"ADMUUTIP", "Roman:Tms Rmn Bold Italic"},
    {"ADMUUTRP", "Roman:Tms Rmn Bold"},
    {"ADMUUTSS", "Swiss:Helvetica Bold"},
};
constexpr int kDefaultFontCount = int(sizeof kDefaultFontTable / sizeof kDefaultFontTable[0]);
// UseDefaultFonts writes this many rows into the setup block, so a longer table must still fit its
// arrays.
static_assert(kDefaultFontCount == 23);

const char kFallbackFont[] = "Swiss:Helvetica";
constexpr uint8_t kSectionCode = order::kPrologueEntry;
using order::kEndEntryType;
using order::kSymbolSetSection;

bool BeginsWithAdmu(const char *text) {
    const char prefix[] = "ADMU";
    for (int i = 0; i < 4; ++i) {
        if (zcommon::AsciiUpper(text[i]) != prefix[i]) return false;  // also stops at the terminator
    }
    return true;
}

// Bounds the setup's count before it serves as a loop limit over the name rows: negative becomes
// 0, too large becomes kMaxFontSubstitutions.
int SubstitutionCount(const SetupBlock *setup) {
    const int count = setup->fontSubstitutionCount;
    if (count < 0) return 0;
    return count < kMaxFontSubstitutions ? count : kMaxFontSubstitutions;
}

// Compares exactly, case included, unlike SymbolSetNamesMatch. An unlisted name gets the fallback,
// so the result is never null.
const char *DefaultFontOf(const char *symbolSet) {
    for (const DefaultFont &row : kDefaultFontTable) {
        if (std::strcmp(row.symbolSet, symbolSet) == 0) return row.font;
    }
    return kFallbackFont;
}

}  // namespace

// Two ADMU names also match when they differ only in their fifth character: "ADMUUTRP" and
// "admuxtrp" both leave "TRP" to compare.
bool SymbolSetNamesMatch(const char *a, const char *b) {
    if (zcommon::AsciiEqualIgnoringCase(a, b)) return true;
    if (!BeginsWithAdmu(a) || !BeginsWithAdmu(b)) return false;
    // A bare "ADMU" ends at index 4, so comparing from index 5 would read past its terminator.
    if (a[4] == 0 || b[4] == 0) return false;
    return zcommon::AsciiEqualIgnoringCase(a + 5, b + 5);
}

// Reports a library error itself and returns it; callers turn any nonzero result into
// kStoppedAfterReport.
int32_t DeclareFonts(GdfContext *context) {
    SetupBlock *setup = context->setup;
    const int count = SubstitutionCount(setup);
    if (count > 0) {
        const char *names[kMaxFontSubstitutions];
        for (int i = 0; i < count; ++i) names[i] = setup->fontNames[i];
        DlDeclareFonts(setup->device, int16_t(count), names);
    }
    const int32_t status = FetchLibraryError(setup);
    if (status != 0) {
        ReportStatus(setup, status);
        return status;
    }
    return 0;
}

int32_t UseDefaultFonts(GdfContext *context) {
    SetupBlock *setup = context->setup;
    // Only a count of exactly 0 brings in the built-in rows; otherwise the setup's own rows are
    // declared as they are.
    if (setup->fontSubstitutionCount == 0) {
        for (int i = 0; i < kDefaultFontCount; ++i) {
            CopyText(setup->symbolSetNames[i], kDefaultFontTable[i].symbolSet);
            CopyText(setup->fontNames[i], kDefaultFontTable[i].font);
        }
        setup->fontSubstitutionCount = kDefaultFontCount;
    }
    return DeclareFonts(context) == 0 ? 0 : kStoppedAfterReport;
}

// Builds one row for each declared symbol set, in order of declaration. Setup rows that no
// declared set matches are dropped.
int32_t MapSymbolSetFonts(GdfContext *context) {
    SetupBlock *setup = context->setup;
    // Scratch rows: 32 symbol-set names, then 32 font names.
    auto *scratch = static_cast<char *>(LocalAlloc(LPTR, 2 * kMaxFontSubstitutions * kFontNameField));
    if (scratch == nullptr) {
        ReportStatus(setup, kStatusNoMemory);
        return kStatusNoMemory;
    }
    char *names = scratch;
    char *fonts = scratch + kMaxFontSubstitutions * kFontNameField;

    const int n = context->symbolSetCount < kMaxFontSubstitutions ? context->symbolSetCount : kMaxFontSubstitutions;
    const int rows = SubstitutionCount(setup);
    for (int i = 0; i < n; ++i) {
        const char *declared = context->symbolSets[i].name;
        const char *name = declared;
        const char *font = nullptr;
        // The first matching row wins, and its spelling of the name replaces the declared one.
        for (int j = 0; j < rows; ++j) {
            if (SymbolSetNamesMatch(declared, setup->symbolSetNames[j])) {
                name = setup->symbolSetNames[j];
                font = setup->fontNames[j];
                break;
            }
        }
        if (font == nullptr) font = DefaultFontOf(declared);
        // Both pointers may lead into the setup rows about to be rewritten. If set 0 matched row 3
        // and set 1 matched row 0, writing straight to row 0 would destroy set 1's font before it
        // was copied.
        CopyText(names + i * kFontNameField, kFontNameField, name);
        CopyText(fonts + i * kFontNameField, kFontNameField, font);
    }

    setup->fontSubstitutionCount = n;
    for (int i = 0; i < n; ++i) {
        CopyText(setup->symbolSetNames[i], names + i * kFontNameField);
        CopyText(setup->fontNames[i], fonts + i * kFontNameField);
    }
    const int32_t status = DeclareFonts(context);
    LocalFree(scratch);
    return status == 0 ? 0 : kStoppedAfterReport;
}

int32_t CollectSymbolSets(GdfContext *context) {
    uint8_t test[3];
    // The step back leaves the input at the section's first byte, or at whatever follows when
    // there is no such section.
    if (DlReadBytes(context->input, test, 3) != 3 || DlSeekFile(context->input, -3, 1) == -1) {
        ReportStatus(context->setup, kStatusShortData);
        return kStatusShortData;
    }
    context->symbolSetCount = 0;
    if (test[0] == kSectionCode && test[1] == 2 && test[2] == kSymbolSetSection) {
        // The opening marker just peeked at is read again here as the first entry.
        for (;;) {
            uint8_t start[2];
            if (DlReadBytes(context->input, start, 2) != 2 || !ReadOrderData(context, start[1])) {
                ReportStatus(context->setup, kStatusShortData);
                return kStatusShortData;
            }
            const uint8_t *data = context->order;
            if (start[1] == 2) {
                if (data[1] == kEndEntryType) break;
                continue;
            }
            // A declaration; bytes a short record lacks read as 0. Beyond the
            // room of the table declarations are read and passed over.
            if (context->symbolSetCount < kMaxSymbolSets) {
                SymbolSetDeclaration &entry = context->symbolSets[context->symbolSetCount++];
                entry.identifier = data[4];
                std::memcpy(entry.name, data + 5, kSymbolSetNameLength);
                // The copy has a fixed length and brings no terminator of its own.
                entry.name[kSymbolSetNameLength] = 0;
                TranslateEbcdic(entry.name);
            }
            // Runs for declarations beyond the table too, so the next read still starts on an
            // entry.
            if (SkipFillByte(context) != 0) return kStoppedAfterReport;
        }
    }
    // Also reached when the section is present but declares nothing.
    if (context->symbolSetCount == 0) return UseDefaultFonts(context);
    return MapSymbolSetFonts(context);
}

}  // namespace zared
