// One table of conversions (tests/front_ends/cases.txt) through gdfconv and
// the C interface: both are layers over one conversion step, so the outputs
// are the same bytes and the reports the same words.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>

#include "run_program.h"
#include "zared/zared_convert.h"

namespace gdfconv_test {
namespace {

// Each row of the case table runs twice, once as a gdfconv command line and once as
// ZaredConvertOptions, and the two results are compared. A row is an input name followed by option
// and value pairs; the input name, and a profile value such as "@plot", are keys into the path map
// that MakeInputs fills, so that map comes first. COptions translates the pairs for the C side,
// while WhatGdfconvSaid strips gdfconv's error lines down to the bare words the C interface
// reports. The rows share one temporary folder and one output path.
struct Case {
    std::string input;
    std::vector<std::string> options;
    std::string Name() const {
        std::string name = input;
        for (const auto &option : options) name += " " + option;
        return name;
    }
};

// Words are split on white space, so no value in the table can hold a space: "text -f png" gives
// the input "text" and the options "-f", "png". A table that cannot be opened gives an empty list,
// not an error.
std::vector<Case> ReadCases() {
    std::ifstream file(std::string(ZARED_SOURCE_DIR) + "/tests/front_ends/cases.txt");
    std::vector<Case> cases;
    for (std::string line; std::getline(file, line);) {
        if (line.empty() || line[0] == '#') continue;
        std::istringstream words(line);
        Case c;
        words >> c.input;
        for (std::string word; words >> word;) c.options.push_back(word);
        cases.push_back(c);
    }
    return cases;
}

// The inputs of the table, made once in `dir`.
std::map<std::string, std::string> MakeInputs(const TempDir &dir) {
    const std::string corpus = std::string(ZARED_SOURCE_DIR) + "/tests/corpus/";
    std::map<std::string, std::string> paths;
    for (const char *name : {"showcase", "image", "text", "structure"}) paths[name] = corpus + name + ".gdf";
    const std::string showcase = ReadFile(paths["showcase"]);
    WriteFile(dir / "cut.gdf", showcase.substr(0, 250));
    std::string flipped = showcase;
    // Inverts ten bytes in place, 0x0F becoming 0xF0 for example, and keeps the length. The index
    // is not checked, so the showcase picture must stay at least 210 bytes long.
    for (size_t i = 200; i < 210; ++i) flipped[i] = char(~flipped[i]);
    WriteFile(dir / "flipped.gdf", flipped);
    WriteFile(dir / "notgdf.gdf", "plain text, not a picture\n");
    WriteFile(dir / "empty.gdf", "");
    // "missing" gets a path like the others, but no file is written for it, so that opening it
    // fails.
    for (const char *name : {"cut", "flipped", "notgdf", "empty", "missing"}) paths[name] = dir / (std::string(name) + ".gdf");
    WriteFile(dir / "plot.ini", "[vx_gdf]\n~Mode=Plot\n[Plot]\nDriver=plot\nColorTableSource=PLOTTER\n"
                                "Color[000]=(0, 0, 0), \"black\"\nColor[001]=(0, 0, 255), \"blue\"\n"
                                "Color[002]=(0, 200, 0), \"green\"\n");
    WriteFile(dir / "refusing.ini", "[vx_gdf]\n~Mode=Printer\n[Printer]\nColorTableSource=FILE\n");
    paths["@plot"] = dir / "plot.ini";
    paths["@refusing"] = dir / "refusing.ini";
    return paths;
}

// The result is 0xRRGGBBAA. Seven characters such as "#0000FF" are shifted up and given the low
// byte 0xFF, making 0x0000FFFF; a longer "#11223380" is kept as 0x11223380. The first character is
// dropped unread, and text that is not hexadecimal makes stoul throw.
uint32_t PageColour(const std::string &text) {
    const std::map<std::string, uint32_t> named = {{"black", 0x000000FF}, {"navy", 0x000080FF}, {"none", 0}};
    if (const auto found = named.find(text); found != named.end()) return found->second;
    const uint32_t value = uint32_t(std::stoul(text.substr(1), nullptr, 16));
    return text.size() == 7 ? (value << 8) | 0xFF : value;
}

// The same options as the C interface takes them.
ZaredConvertOptions COptions(const Case &c, const std::map<std::string, std::string> &paths) {
    // Defaults are filled in first, so an option the row leaves out keeps the library's value. The
    // profile is a pointer into a string owned by `paths`: the map must outlive the returned
    // options.
    ZaredConvertOptions options;
    ZaredDefaultConvertOptions(&options);
    const std::map<std::string, ZaredFormat> formats = {
        {"svg", ZARED_FORMAT_SVG}, {"png", ZARED_FORMAT_PNG}, {"pdf", ZARED_FORMAT_PDF}, {"ps", ZARED_FORMAT_PS},
        {"eps", ZARED_FORMAT_EPS}, {"emf", ZARED_FORMAT_EMF}, {"trace", ZARED_FORMAT_TRACE}};
    // Options are taken two at a time, so each one in the table needs a value; a flag standing
    // alone would shift every pair after it.
    for (size_t i = 0; i + 1 < c.options.size(); i += 2) {
        const std::string &option = c.options[i], &value = c.options[i + 1];
        if (option == "-f") options.format = formats.at(value);
        else if (option == "-w") options.width = std::stoi(value);
        else if (option == "-h") options.height = std::stoi(value);
        else if (option == "-d") options.dpi = std::stod(value);
        else if (option == "-b") options.background = PageColour(value);
        else if (option == "--look") options.look = value == "paper" ? ZARED_LOOK_PAPER : ZARED_LOOK_SCREEN;
        else if (option == "--text") options.text = value == "outlines" ? ZARED_TEXT_OUTLINES : ZARED_TEXT_TEXT;
        else if (option == "--profile") options.profile = paths.at(value).c_str();
        else ADD_FAILURE() << "an option the table may not use: " << option;
    }
    return options;
}

// What gdfconv said: its warnings and its failure, the file's name taken off.
struct Said {
    std::vector<std::string> warnings;
    std::string failure;
};

// "gdfconv: a.gdf: warning: w" becomes the warning "w", provided `input` is spelled exactly as on
// the command line. A line that is no warning becomes the failure, the last such line winning,
// which is why the usage hint has to be skipped.
Said WhatGdfconvSaid(const ProgramResult &run, const std::string &input) {
    Said said;
    for (const std::string &line : run.ErrLines()) {
        if (line.rfind("Try 'gdfconv --help'", 0) == 0) continue;
        std::string text = line.substr(std::strlen("gdfconv: "));
        if (text.rfind(input + ": ", 0) == 0) text = text.substr(input.size() + 2);
        if (text.rfind("warning: ", 0) == 0) said.warnings.push_back(text.substr(std::strlen("warning: ")));
        else said.failure = text;
    }
    return said;
}

// PDF and PostScript carry the moment they were made: two runs a second
// apart differ there and nowhere else.
std::string WithoutCreationDate(const std::string &document) {
    // Only one of the two groups takes part in a match and the other expands to nothing, so "$1$2"
    // puts back whichever label was found and drops the date after it.
    static const std::regex kDate(R"((%%CreationDate: )[^\n]*|(/CreationDate \()[^)]*)");
    return std::regex_replace(document, kDate, "$1$2");
}

// The C interface's drawing caches go once every test has run.
class ReleaseCachesAtExit : public ::testing::Environment {
public:
    void TearDown() override { ZaredReleaseCaches(); }
};
// Registered during static initialisation, before the tests run. GoogleTest owns the environment
// and deletes it, so it must not be deleted here.
const auto *const kReleaseCaches = ::testing::AddGlobalTestEnvironment(new ReleaseCachesAtExit);

TEST(FrontEnds, GdfconvAndTheCInterfaceGiveTheSameOutputsAndReports) {
    TempDir dir;
    const auto paths = MakeInputs(dir);
    const std::vector<Case> cases = ReadCases();
    // Without this an unreadable table would give no cases, and the test would pass having
    // compared nothing.
    ASSERT_GT(cases.size(), 30u);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Name());
        const std::string input = paths.at(c.input);
        const std::string out = dir / "out";
        // Output left by the previous case would otherwise be taken for this one's when gdfconv
        // writes nothing.
        std::remove(out.c_str());
        std::vector<std::string> arguments;
        // Profile keys such as "@plot" become real paths here; other words pass through unchanged.
        for (const auto &option : c.options) arguments.push_back(paths.count(option) ? paths.at(option) : option);
        arguments.insert(arguments.end(), {input, "-o", out});
        const ProgramResult run = RunGdfconv(arguments);
        const Said said = WhatGdfconvSaid(run, input);
        const std::string written = Exists(out) ? ReadFile(out) : std::string();

        const ZaredConvertOptions options = COptions(c, paths);
        ZaredConversion result{};
        const int32_t answer = ZaredConvertFile(input.c_str(), &options, &result);
        const std::string bytes(reinterpret_cast<const char *>(result.bytes), result.size);
        std::vector<std::string> problems;
        for (int32_t i = 0; i < result.problemCount; ++i) problems.emplace_back(result.problems[i].words);

        // The C side counts as successful only if it answers zero and leaves the failure text
        // empty.
        EXPECT_EQ(run.exitCode == 0, answer == 0 && result.failure[0] == '\0') << run.err << result.failure;
        EXPECT_EQ(said.failure, result.failure) << run.err;
        // Compared inside EXPECT_TRUE so that a mismatch prints the two sizes, not whole binary
        // documents.
        EXPECT_TRUE(WithoutCreationDate(bytes) == WithoutCreationDate(written)) << "outputs of " << written.size() << " and " << bytes.size() << " bytes";
        if (run.exitCode == 0) {
            // On success the warnings must match in number and order as well as in words.
            EXPECT_EQ(said.warnings, problems);
        } else {
            // A failure may tell the problems itself: gdfconv then lists them apart no more.
            for (const std::string &warning : said.warnings) EXPECT_THAT(problems, ::testing::Contains(warning));
        }
        // Bytes in memory give what the file gives (a trace names its input: not compared).
        if (Exists(input) && options.format != ZARED_FORMAT_TRACE) {
            const std::string gdf = ReadFile(input);
            ZaredConversion fromMemory{};
            ZaredConvertMemory(gdf.data(), gdf.size(), &options, &fromMemory);
            EXPECT_EQ(WithoutCreationDate(std::string(reinterpret_cast<const char *>(fromMemory.bytes), fromMemory.size)),
                      WithoutCreationDate(bytes));
            // Compares the characters; EXPECT_EQ on two C strings would compare their addresses.
            EXPECT_STREQ(fromMemory.failure, result.failure);
            ZaredFreeConversion(&fromMemory);
        }
        // Freed last, because the comparison with the conversion from memory still reads
        // result.failure.
        ZaredFreeConversion(&result);
    }
}

}  // namespace
}  // namespace gdfconv_test
