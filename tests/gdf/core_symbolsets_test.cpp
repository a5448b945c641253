// Symbol-set declarations and the fonts declared for them.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <string>

#include "core_helpers.h"
#include "support/case_name.h"
#include "qzgdi/testing.h"

namespace {

using namespace core_test;
using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::Not;

// Checks which fonts are declared for a picture by comparing the single DlDeclareFonts line of the
// trace. The names come from the file's symbol-set block, from Font rows of a profile that
// ProfileFile writes to disk, or from this built-in list when neither gives any. For a declared
// set the profile rows are tried first, then the built-in table, and Swiss:Helvetica is the
// fallback. The last two tests call the name comparison and the mapping directly, without
// converting a file.
const char kDefaultFonts[] =
    "DlDeclareFonts 23 \"Modern:Modern\" \"Roman:Tms Rmn\" \"Roman:Tms Rmn Italic\" \"Roman:Tms Rmn\" "
    "\"Script:Script\" \"Swiss:Helvetica\" \"Swiss:Helvetica\" \"Roman:Tms Rmn\" \"Roman:Tms Rmn\" "
    "\"Roman:Tms Rmn\" \"Swiss:Helvetica Bold\" \"Swiss:Helvetica Bold\" \"Swiss:Helvetica Bold\" "
    "\"Swiss:Helvetica Bold\" \"Modern:Modern\" \"Swiss:Helvetica-Narrow\" \"Swiss:Helvetica-Narrow\" "
    "\"Roman:Tms Rmn\" \"Swiss:Helvetica\" \"Modern:Modern\" \"Roman:Tms Rmn Bold Italic\" \"Roman:Tms Rmn Bold\" "
    "\"Swiss:Helvetica Bold\"";

// The font declaration of a conversion, or "" when there is none.
std::string FontLine(const Lines &trace) {
    // The blank in the prefix keeps longer call names from matching. A missing declaration gives
    // an empty text, so tests can compare it without a separate check.
    auto it = std::find_if(trace.begin(), trace.end(),
                           [](const std::string &line) { return line.rfind("DlDeclareFonts ", 0) == 0; });
    return it == trace.end() ? std::string() : *it;
}

std::string FontLineOf(const GdfWriter &gdf, const std::string &profile = "") {
    zt::ConvertOptions options;
    options.profile = profile;
    return FontLine(zt::Convert(gdf.Bytes(), options).TraceLines());
}

// Owns a temporary profile for one test: the constructor writes it and the destructor deletes it.
// The object must therefore live until the conversion has read the file.
class ProfileFile {
public:
    explicit ProfileFile(const std::string &fontLines) {
        path_ = PrivateTempPath("core_symbolsets_profile.ini");
        // The stream is closed when the constructor returns, so the text is completely on disk
        // before the path is handed to a conversion.
        std::ofstream out(path_);
        // The rows land in the Main section, which the ~Mode entry names. Each row passed in must
        // bring its own line end.
        out << "[vx_gdf]\n~Mode=Main\n[Main]\nDriver=d\n" << fontLines;
    }
    ~ProfileFile() { std::remove(path_.c_str()); }
    const std::string &path() const { return path_; }

private:
    std::string path_;
};

TEST(SymbolSetTest, NoBlockDeclaresTheBuiltInTable) {
    GdfWriter gdf = Picture();
    gdf.Raw({0x00, 0x00, 0x00});
    EXPECT_EQ(FontLineOf(gdf), kDefaultFonts);
}

TEST(SymbolSetTest, BlockEndingAtOnceDeclaresNothing) {
    GdfWriter gdf = Picture();
    // The block contains no declaration, so the built-in table is declared as if there were no
    // block. The line after it shows that the block's end was found.
    gdf.Raw({0x02, 0x02, 0x01, 0x7F});
    gdf.Order(0xC1, gdf.Points({{1, 1}, {2, 2}}));
    const Lines trace = TraceLines(gdf);
    EXPECT_EQ(FontLine(trace), kDefaultFonts);
    EXPECT_THAT(OrderLines(gdf), ElementsAre("DlPolyline 2 1 1 2 2"));
}

TEST(SymbolSetTest, NoBlockAndProfileSubstitutionsDeclareThoseAlone) {
    // Without a block the profile rows replace the built-in table and are not added to it: two
    // fonts are declared, not 25.
    ProfileFile profile("Font[001]=ADMUUARP , \"Roman:Times\"\nFont[002]=XYZ , \"Swiss:Arial\"\n");
    GdfWriter gdf = Picture();
    gdf.Raw({0x00, 0x00, 0x00});
    EXPECT_EQ(FontLineOf(gdf, profile.path()), "DlDeclareFonts 2 \"Roman:Times\" \"Swiss:Arial\"");
}

struct MappingCase {
    const char *what;
    // A list of pairs and not a map, because order matters and an identifier may come twice, each
    // time with a row of its own.
    std::vector<std::pair<uint8_t, const char *>> declarations;
    std::string profileFonts;
    const char *fonts;
};

// Shown as its name where GoogleTest prints the parameter.
void PrintTo(const MappingCase &c, std::ostream *os) { *os << c.what; }

class SymbolSetMappingTest : public ::testing::TestWithParam<MappingCase> {};

TEST_P(SymbolSetMappingTest, DeclaresTheMappedFonts) {
    const MappingCase &c = GetParam();
    GdfWriter gdf = Picture();
    gdf.BeginSymbolSets();
    for (const auto &[identifier, name] : c.declarations) gdf.SymbolSet(identifier, name);
    gdf.EndSection();
    gdf.Order(0xC1, gdf.Points({{1, 1}, {2, 2}}));
    ProfileFile profile(c.profileFonts);
    // The file is written for every row, but its path is passed only when the case has Font rows.
    // The other cases run without a profile.
    EXPECT_EQ(FontLineOf(gdf, c.profileFonts.empty() ? "" : profile.path()), c.fonts);
}

// The two tables compare differently. Against the profile's ADMUUARP both ADMUVARP and admuuarp
// match, as case and the fifth character are ignored. Against the built-in table admuuarp is
// unknown and falls back to Swiss:Helvetica.
INSTANTIATE_TEST_SUITE_P(
    Cases, SymbolSetMappingTest,
    ::testing::Values(
        MappingCase{"built in and unknown", {{1, "ADMUUCIP"}, {2, "ADMUXYZP"}}, "",
                    "DlDeclareFonts 2 \"Roman:Tms Rmn Italic\" \"Swiss:Helvetica\""},
        MappingCase{"built-in table compares with case", {{1, "admuuarp"}}, "",
                    "DlDeclareFonts 1 \"Swiss:Helvetica\""},
        MappingCase{"fifth character is not compared with the profile",
                    {{1, "ADMUVARP"}, {2, "admuuarp"}, {3, "ADMUUCIP"}},
                    "Font[001]=ADMUUARP , \"Roman:Times\"\n",
                    "DlDeclareFonts 3 \"Roman:Times\" \"Roman:Times\" \"Roman:Tms Rmn Italic\""},
        MappingCase{"first matching row wins",
                    {{1, "ADMUUTRP"}},
                    "Font[001]=ADMUXTRP , \"First\"\nFont[002]=ADMUUTRP , \"Second\"\n",
                    "DlDeclareFonts 1 \"First\""},
        MappingCase{"repeated declarations get a row each", {{1, "ADMUUCSP"}, {1, "ADMUUCSP"}}, "",
                    "DlDeclareFonts 2 \"Script:Script\" \"Script:Script\""}),
    zt::CaseName());

TEST(SymbolSetTest, AtMostThirtyTwoFontsAndDeclarationsPastTheTableAreReadOver) {
    // 40 passes the limit of 32 fonts. 300 also passes what a one-byte identifier can count, so
    // the identifiers start again at 0 after 255.
    for (int count : {40, 300}) {
        GdfWriter gdf = Picture();
        gdf.BeginSymbolSets();
        for (int i = 0; i < count; ++i) gdf.SymbolSet(uint8_t(i), i % 2 == 0 ? "ADMUUCIP" : "ADMUUKRF");
        gdf.EndSection();
        gdf.Order(0xC1, gdf.Points({{1, 1}, {2, 2}}));
        std::string expected = "DlDeclareFonts 32";
        for (int i = 0; i < 32; ++i) expected += i % 2 == 0 ? " \"Roman:Tms Rmn Italic\"" : " \"Swiss:Helvetica Bold\"";
        EXPECT_EQ(FontLineOf(gdf), expected) << count;
        // The line comes out right only if the declarations past the limit were still read to the
        // end of the block and not taken for orders.
        EXPECT_THAT(OrderLines(gdf), ElementsAre("DlPolyline 2 1 1 2 2")) << count;
    }
}

TEST(SymbolSetTest, ShortDeclarationsAndFillerBytes) {
    GdfWriter gdf = Picture();
    gdf.BeginSymbolSets();
    gdf.SymbolSet(1, "ADMUUCIP").Raw({0x00});    // filler after a declaration
    gdf.Entry(0x02, {0x00, 0x00, 0x00});           // too short: identifier 0, empty name
    gdf.Entry(0x02, {}).Raw({0x00});               // no data at all
    gdf.Entry(0x02, {0, 0, 0, 0, 5, 0xC1, 0xC4, 0xD4});  // name cut to "ADM"
    gdf.EndSection();
    gdf.Order(0xC1, gdf.Points({{1, 1}, {2, 2}}));
    // Every entry gets a row, however short. The last three names are empty or cut, match nothing
    // and take the fallback font.
    EXPECT_EQ(FontLineOf(gdf), "DlDeclareFonts 4 \"Roman:Tms Rmn Italic\" \"Swiss:Helvetica\" "
                               "\"Swiss:Helvetica\" \"Swiss:Helvetica\"");
    EXPECT_THAT(OrderLines(gdf), ElementsAre("DlPolyline 2 1 1 2 2"));
}

TEST(SymbolSetTest, BlockCutShortDrawsNoPicture) {
    GdfWriter gdf = Picture();
    // The declaration announces 0x0D = 13 bytes and holds two. The conversion ends before fonts
    // are declared or a picture begins.
    gdf.BeginSymbolSets().Raw({0x02, 0x0D, 0x00, 0x00});
    const Lines trace = TraceLines(gdf);
    EXPECT_THAT(trace, Contains("Status 3 14 0 0 0"));
    EXPECT_EQ(FontLine(trace), "");
    EXPECT_THAT(trace, Not(Contains("DlBeginPicture \"GDF PICTURE\"")));
}

TEST(SymbolSetTest, LibraryErrorAfterDeclaringStopsTheConversion) {
    qzgdi::testing::Reset();
    // The injected error is state shared by the whole process. It must be set before the
    // conversion and cleared after it, or it could reach a later test.
    qzgdi::testing::InjectPendingError("DlDeclareFonts", 302, 269);
    GdfWriter gdf = Picture();
    gdf.Raw({0x00, 0x00, 0x00});
    const Lines trace = TraceLines(gdf);
    qzgdi::testing::Reset();
    EXPECT_THAT(trace, Contains("Status 3 9 0 0 1"));
    EXPECT_THAT(trace, Not(Contains("DlBeginPicture \"GDF PICTURE\"")));
}

TEST(SymbolSetNamesMatchTest, ComparesAsTheTableNeeds) {
    // The fifth character is skipped only after ADMU: ADMUVARP matches ADMUUARP, but ADMXVARP does
    // not match ADMXUARP. Lengths must agree, so ADMU and ADMUX differ. Case is folded for ASCII
    // letters alone, which keeps 0xE9 and 0xC9 apart.
    const struct {
        const char *a, *b;
        bool match;
    } cases[] = {
        {"ADMUUARP", "ADMUUARP", true},  {"admuuarp", "ADMUUARP", true}, {"ADMUVARP", "ADMUUARP", true},
        {"admuxarp", "ADMUUARP", true},  {"ADMXVARP", "ADMXUARP", false}, {"ADMUUAR", "ADMUUARP", false},
        {"ADMUX", "ADMUY", true},        {"ADMU", "ADMUX", false},        {"XYZ", "xyz", true},
        {"\xE9", "\xC9", false},         {"", "", true},                  {"ADMU ARP", "ADMUUARP", true},
    };
    for (const auto &c : cases) EXPECT_EQ(SymbolSetNamesMatch(c.a, c.b), c.match) << c.a << " / " << c.b;
}

TEST(MapSymbolSetFontsTest, MappingReplacesTheSubstitutionTable) {
    auto setup = std::make_unique<SetupBlock>();
    setup->device = DlCreateDevice(0);
    ASSERT_NE(setup->device, nullptr);
    BareContext c;
    // The context only borrows the setup block, so the unique_ptr must outlive the mapping call.
    c->setup = setup.get();
    setup->fontSubstitutionCount = 1;
    CopyText(setup->symbolSetNames[0], "ADMUUARP");
    CopyText(setup->fontNames[0], "Roman:Times");
    c->symbolSetCount = 2;
    // Matches the profile row despite its X in fifth place. The row written back keeps the
    // profile's spelling ADMUUARP, while the unmatched second set is entered under its own name.
    c->symbolSets[0] = {1, "ADMUXARP"};
    c->symbolSets[1] = {2, "ADMUXYZP"};
    EXPECT_EQ(MapSymbolSetFonts(c.get()), 0);
    // Destroyed before the checks, which read only text and counts held in the setup block itself.
    DlDestroyDevice(setup->device);
    EXPECT_EQ(setup->fontSubstitutionCount, 2);
    EXPECT_STREQ(setup->symbolSetNames[0], "ADMUUARP");
    EXPECT_STREQ(setup->fontNames[0], "Roman:Times");
    EXPECT_STREQ(setup->symbolSetNames[1], "ADMUXYZP");
    EXPECT_STREQ(setup->fontNames[1], "Swiss:Helvetica");
}

}  // namespace
