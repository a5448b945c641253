// The converter's command line: usage errors, help and version, messages
// and exit statuses, standard input and output, formats, --strict.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstring>
#include <regex>
#include <set>

#include "run_program.h"
#include "support/gdf_writer.h"

namespace gdfconv_test {
namespace {

using ::testing::AllOf;
using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::StartsWith;

// Runs the gdfconv program with chosen arguments and judges it from outside, by exit status, the
// two output streams and the files left on disk. Most tests start from the picture made here, one
// line from (100, 100) to (900, 650) in a window 1000 by 750, which the fixture writes into a
// temporary folder beside a text file that is no picture. Tests of damage, large text or colours
// build their own input first. Exit status 2 stands for a refused command line and 1 for a run
// that failed, so the two must not be mixed up when a case is added.
std::string SmallPicture() {
    zt::GdfWriter gdf;
    gdf.Header(0, 0, 1000, 750);
    gdf.Order(0x0A, {2});
    gdf.Order(0xC1, gdf.Points({{100, 100}, {900, 650}}));
    const auto &bytes = gdf.Bytes();
    return {bytes.begin(), bytes.end()};
}

// GoogleTest makes a new fixture for each test, so a test may overwrite or add files in the folder
// without touching what another one sees.
class CommandLine : public ::testing::Test {
protected:
    void SetUp() override {
        picture_ = dir_ / "picture.gdf";
        WriteFile(picture_, SmallPicture());
        notGdf_ = dir_ / "notes.txt";
        WriteFile(notGdf_, "this is not a picture\n");
    }
    // AnExistingOutputIsReplacedAndNoTemporaryFileStays compares the whole listing of this folder,
    // so a further file made in SetUp has to be added to its expected names.
    TempDir dir_;
    std::string picture_, notGdf_;
};

TEST_F(CommandLine, BadUsageExitsWithTwoAndOneMessage) {
    // None of the named inputs is created by the test. A missing input ends in status 1, so status
    // 2 shows that the arguments themselves were refused.
    const std::vector<std::vector<std::string>> cases = {
        {"--no-such-option", "x.gdf"},
        {"--ver", "x.gdf"}, // --verbose or --version
        {"-qx", "x.gdf"},
        {"-w", "5furlongs", "x.gdf"},
        {"-w", "40000", "x.gdf"},
        {"-z", "100", "x.gdf"},
        {"--look", "dim", "x.gdf"},
        {"--max-input", "lots", "x.gdf"},
        {"--max-memory", "0", "x.gdf"},
        {"--max-memory", "2Q", "x.gdf"},
        {"--timeout", "-1", "x.gdf"},
        {"--json", "x.gdf"},
        {"-f", "png", "one.gdf", "victim.gdf"},
        {"-b", "rgb(1, 2)", "x.gdf"},
        {"-b", "#12345", "x.gdf"},
        {"-w", "wide", "x.gdf"},
        {"-w", "0", "x.gdf"},
        {"--dpi"},
        {"-f", "bmp", "x.gdf"},
        {"--strict=yes", "x.gdf"},
        {"-j", "0", "--output-dir", "out", "x.gdf"},
        {"a.gdf", "b.gdf", "c.gdf"},
        {"a.gdf", "b.png", "-o", "c.png"},
        {"a.gdf", "picture.unknown"},
        {"--output-dir", "out", "-"},
        {"--output-dir", "out", "-o", "x.png", "a.gdf"},
        {"-b", "not-a-colour", "a.gdf"},
    };
    for (const auto &arguments : cases) {
        const auto run = RunGdfconv(arguments);
        // The arguments are printed into each failure message, since the loop would otherwise not
        // tell which case failed.
        const std::string shown = ::testing::PrintToString(arguments);
        EXPECT_EQ(run.exitCode, 2) << shown;
        EXPECT_EQ(run.out, "") << shown;
        // This must be an ASSERT: front() on an empty list is undefined, so the test has to stop
        // before the next line.
        ASSERT_FALSE(run.ErrLines().empty()) << shown;
        EXPECT_THAT(run.ErrLines().front(), StartsWith("gdfconv: ")) << shown;
    }
}

TEST_F(CommandLine, HelpAndVersionGoToStandardOutput) {
    for (const std::string option : {"--help", "-?"}) {
        const auto run = RunGdfconv({option});
        EXPECT_EQ(run.exitCode, 0);
        EXPECT_THAT(run.out, StartsWith("Usage: gdfconv"));
        EXPECT_EQ(run.err, "");
    }
    for (const std::string option : {"--version", "-v"}) {
        const auto run = RunGdfconv({option});
        EXPECT_EQ(run.exitCode, 0);
        EXPECT_THAT(run.out, StartsWith("gdfconv "));
        EXPECT_EQ(run.err, "");
    }
    // Help wins over a command line that would otherwise be refused.
    EXPECT_EQ(RunGdfconv({"a.gdf", "b.gdf", "c.gdf", "--help"}).exitCode, 0);
}

// The option names are gathered from the help text itself, so a newly added option is checked
// against the manual page without a change here.
TEST_F(CommandLine, EveryLongOptionOfTheHelpIsInTheManualPage) {
    const std::string help = RunGdfconv({"--help"}).out;
    const std::string manual = ReadFile(std::string(ZARED_SOURCE_DIR) + "/docs/gdfconv.1");
    ASSERT_FALSE(manual.empty());
    // The group leaves out the two leading dashes, so "--output-dir" is kept as "output-dir". A
    // name has to begin with a small letter, which passes over rulers made of dashes.
    const std::regex longOption("--([a-z][a-z-]*)");
    std::set<std::string> options;
    // The iterator refers to both the text and the expression while it runs, so they have to be
    // named variables that outlive the loop, not temporaries.
    for (auto it = std::sregex_iterator(help.begin(), help.end(), longOption); it != std::sregex_iterator(); ++it)
        options.insert((*it)[1]);
    // Without this check an expression that matched nothing would leave the set empty and the loop
    // below would pass without testing anything.
    EXPECT_THAT(options, AllOf(Contains("output-dir"), Contains("strict"), Contains("background")));
    for (const auto &option : options) {
        std::string roff = "\\-\\-";
        // The manual's source writes a hyphen as "\-", so "output-dir" is looked for as
        // "\fB\-\-output\-dir\fR". The font marks on both sides keep a longer option with the same
        // beginning from standing in for a shorter one.
        for (char c : option) roff += c == '-' ? std::string("\\-") : std::string(1, c);
        EXPECT_THAT(manual, HasSubstr("\\fB" + roff + "\\fR")) << "--" << option << " is not in docs/gdfconv.1";
    }
}

TEST_F(CommandLine, MissingInputFailsWithOneLineNamingIt) {
    const std::string missing = dir_ / "missing.gdf";
    const std::string output = dir_ / "missing.png";
    const auto run = RunGdfconv({missing, output});
    EXPECT_EQ(run.exitCode, 1);
    // ElementsAre compares the whole list, so a second line of error output fails the test as well
    // as a different text.
    EXPECT_THAT(run.ErrLines(), ElementsAre("gdfconv: " + missing + ": cannot open the input: No such file or directory"));
    EXPECT_FALSE(Exists(output));
}

// Unlike a picture format, the trace is still written when the input cannot be opened: it records
// the failed run on standard output, while the message goes to standard error and the status is 1.
TEST_F(CommandLine, TraceOfAMissingInputShowsTheRunAndFails) {
    const std::string missing = dir_ / "missing.gdf";
    const auto run = RunGdfconv({"-f", "trace", missing});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_THAT(Lines(run.out), Contains("Status 3 7 0 0 0"));
    // Guards the back() below, which needs at least one line.
    ASSERT_FALSE(Lines(run.out).empty());
    EXPECT_EQ(Lines(run.out).back(), "Result 7");
    EXPECT_THAT(run.ErrLines(), ElementsAre("gdfconv: " + missing + ": cannot open the input: No such file or directory"));
}

TEST_F(CommandLine, ProblemsInsideAPictureAreWarningsUnlessStrict) {
    // A line whose order says 20 bytes while 6 are left: the picture is cut short.
    zt::GdfWriter gdf;
    gdf.Header(0, 0, 1000, 750);
    gdf.Order(0xC1, gdf.Points({{100, 100}, {900, 650}}));
    // Raw puts the order code and its length byte in by hand, because here the length has to
    // disagree with the data that follow.
    gdf.Raw({0xC1, 20, 0, 1, 0, 2, 0, 3});
    const std::string cut = dir_ / "cut.gdf";
    WriteFile(cut, std::string(gdf.Bytes().begin(), gdf.Bytes().end()));

    const std::string output = dir_ / "cut.png";
    const auto run = RunGdfconv({cut, output});
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_THAT(run.ErrLines(), ElementsAre(AllOf(StartsWith("gdfconv: " + cut + ": warning: "),
                                                  HasSubstr("ends early"))));
    // The escape ends before the P, which is no hexadecimal digit, so the text is the byte 0x89
    // followed by "PNG", the start of the PNG signature.
    EXPECT_THAT(ReadFile(output), StartsWith("\x89PNG"));

    // A name of its own is needed: cut.png exists from the run before and would hide whether the
    // strict run wrote anything.
    const std::string strictOutput = dir_ / "strict.png";
    const auto strict = RunGdfconv({"--strict", cut, strictOutput});
    EXPECT_EQ(strict.exitCode, 1);
    // Only the last line is looked at, so warnings may stand before the line that gives --strict
    // as the reason.
    EXPECT_THAT(strict.ErrLines().back(), AllOf(StartsWith("gdfconv: " + cut + ": "), HasSubstr("--strict")));
    EXPECT_FALSE(Exists(strictOutput));
    // -q leaves out the warning but not a failure.
    EXPECT_EQ(RunGdfconv({"-q", cut, output}).err, "");
}

// Text whose glyphs no rasteriser can make (two strings in a cell far
// taller than the picture, on a page 3000 pixels wide) is told once for the
// picture, and the rest is drawn.
TEST_F(CommandLine, TextTooLargeToDrawIsOneWarning) {
    const zt::GdfWriter gdf = zt::TextTooLargeToDraw();
    const std::string input = dir_ / "large-text.gdf";
    WriteFile(input, std::string(gdf.Bytes().begin(), gdf.Bytes().end()));
    // One raster format and two document formats have to give the same single warning, whichever
    // player draws the picture.
    for (const char *extension : {".png", ".pdf", ".svg"}) {
        const std::string output = dir_ / (std::string("large-text") + extension);
        const auto run = RunGdfconv({"-w", "3000", input, output});
        EXPECT_EQ(run.exitCode, 0) << extension;
        EXPECT_THAT(run.ErrLines(), ElementsAre("gdfconv: " + input + ": warning: text too large, too small or too "
                                                "distorted to draw was passed over"))
            << extension;
        EXPECT_TRUE(Exists(output)) << extension;
    }
    const std::string strictOutput = dir_ / "strict.png";
    const auto strict = RunGdfconv({"--strict", "-w", "3000", input, strictOutput});
    EXPECT_EQ(strict.exitCode, 1);
    // One line carries both the problem and the option that made it fatal, so the warning is not
    // printed a second time on its own.
    EXPECT_THAT(strict.ErrLines(), ElementsAre(AllOf(HasSubstr("passed over"), HasSubstr("--strict"))));
    EXPECT_FALSE(Exists(strictOutput));
}

// Large text turned a hair (regressions/text-turned-a-hair-*.gdf): the font
// rasteriser failed on its glyphs and with it the whole PNG ("error
// occurred in libfreetype", exit 1) at 480 and 1000 pixels. PNG now says at
// every size what the documents say.
TEST_F(CommandLine, LargeTextTurnedAHairIsDrawnInPngAsInTheDocuments) {
    for (const char *name : {"text-turned-a-hair-png-freetype.gdf", "text-turned-a-hair-png-freetype-many.gdf"}) {
        const std::string input = std::string(ZARED_SOURCE_DIR) + "/tests/robustness/regressions/" + name;
        // 2500 goes beyond the two widths known to have failed, to hold the rule at a larger size
        // too.
        for (const char *width : {"480", "1000", "2500"}) {
            SCOPED_TRACE(std::string(name) + " at " + width);
            const auto pdf = RunGdfconv({"-w", width, input, dir_ / "turned.pdf"});
            const auto png = RunGdfconv({"-w", width, input, dir_ / "turned.png"});
            EXPECT_EQ(pdf.exitCode, 0);
            EXPECT_EQ(png.exitCode, 0);
            // The PDF run sets what is expected, so the test does not fix the wording. It relies
            // on the messages not naming the output file, as the two runs write to different
            // names.
            EXPECT_EQ(png.err, pdf.err);
            EXPECT_THAT(ReadFile(dir_ / "turned.png"), StartsWith("\x89PNG"));
        }
    }
}

TEST_F(CommandLine, InputNamesLongerThanTheFilterTakesAreConverted) {
    std::string deep = dir_.path();
    // Each round adds 26 characters, so a folder of 40 characters reaches 300 after ten rounds.
    // The single names stay short and only the whole path grows long.
    while (deep.size() < 300) {
        deep += "/a-rather-long-folder-name";
        // mkdir makes one level at a time, so each folder has to exist before the next round goes
        // deeper.
        ASSERT_EQ(::mkdir(deep.c_str(), 0777), 0);
    }
    const std::string input = deep + "/picture.gdf";
    WriteFile(input, SmallPicture());
    const auto run = RunGdfconv({"-f", "trace", input});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_THAT(Lines(run.out), Contains("DlPolyline 2 100 100 900 650"));
}

TEST_F(CommandLine, DarkBackgroundGivesTheScreenLookInEmfToo) {
    // The first brush of the metafile paints the page.
    const auto pageColour = [](const std::string &emf) {
        // A metafile is a row of records, each beginning with a 32-bit type and a 32-bit size that
        // counts these eight bytes too, so adding the size leads to the next record.
        for (size_t at = 0; at + 8 <= emf.size();) {
            uint32_t type = 0, size = 0;
            // The bytes are copied, not cast, since a position in the string need not be aligned.
            // The values are little-endian in the file and read in the host's order, so the test
            // expects a little-endian host.
            std::memcpy(&type, emf.data() + at, 4);
            std::memcpy(&size, emf.data() + at + 4, 4);
            // A size below eight cannot be a record, and a size of zero would keep the loop at the
            // same place for ever.
            if (size < 8) break;
            if (type == 39 /* CREATEBRUSHINDIRECT */) {
                uint32_t colour = 0;
                // The colour follows the type, size, handle and brush style, four bytes each, and
                // so stands at byte 16 of the record.
                std::memcpy(&colour, emf.data() + at + 16, 4);
                return colour;
            }
            at += size;
        }
        // Differs from both colours expected below, so a metafile without a brush fails the
        // comparison. The suffix keeps the type equal to that of the other return, which the
        // deduced return type of the lambda needs.
        return 0xDEADu;
    };
    ASSERT_EQ(RunGdfconv({picture_, dir_ / "paper.emf"}).exitCode, 0);
    ASSERT_EQ(RunGdfconv({"-b", "#102030", picture_, dir_ / "screen.emf"}).exitCode, 0);
    EXPECT_EQ(pageColour(ReadFile(dir_ / "paper.emf")), 0xFFFFFFu);
    // A metafile keeps red in the lowest byte, so #102030 with red 0x10, green 0x20 and blue 0x30
    // is read back as 0x302010.
    EXPECT_EQ(pageColour(ReadFile(dir_ / "screen.emf")), 0x302010u);
}

// For a trace, a file that is no picture is a result worth writing, with a warning and status 0.
// NotGdfHasNoPictureToWrite gives the same file to a picture format, where it is an error.
TEST_F(CommandLine, TraceOfAFileThatIsNotGdf) {
    const auto run = RunGdfconv({"--format", "trace", notGdf_, "-o", "-"});
    EXPECT_EQ(run.exitCode, 0);
    const auto lines = Lines(run.out);
    EXPECT_THAT(lines, Contains("Status 3 -23 0 0 0"));
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back(), "Result 0");
    EXPECT_THAT(run.ErrLines(), ElementsAre("gdfconv: " + notGdf_ + ": warning: not a GDF picture"));

    // Under --strict the same trace is written and the file counts as failed.
    const auto strict = RunGdfconv({"--strict", "-f", "trace", notGdf_});
    EXPECT_EQ(strict.exitCode, 1);
    EXPECT_EQ(strict.out, run.out);
    EXPECT_THAT(strict.ErrLines().back(), AllOf(HasSubstr(notGdf_), HasSubstr("not a GDF picture")));
}

TEST_F(CommandLine, TraceOfAOneByteFileFromStandardInput) {
    // The string is built from a count and a character, so the program reads exactly one byte and
    // then the end of its input.
    const auto run = RunGdfconv({"-f", "trace", "-"}, std::string(1, '\x01'));
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_THAT(Lines(run.out), Contains("Status 3 14 0 0 0"));
    EXPECT_EQ(Lines(run.out).back(), "Result 0");
    // With no path to name, the message puts "standard input" in the place where the file name
    // would stand.
    EXPECT_THAT(run.ErrLines(), ElementsAre(AllOf(StartsWith("gdfconv: standard input: warning: "),
                                                  HasSubstr("ends early"))));
}

TEST_F(CommandLine, StandardInputGivesTheSameTraceAsTheFile) {
    const auto fromFile = RunGdfconv({"-f", "trace", picture_});
    const auto fromInput = RunGdfconv({"-f", "trace", "-", "-o", "-"}, SmallPicture());
    EXPECT_EQ(fromFile.exitCode, 0);
    EXPECT_EQ(fromInput.exitCode, 0);
    EXPECT_THAT(Lines(fromFile.out), Contains("DlPolyline 2 100 100 900 650"));
    // The traces are compared whole, so nothing in them may depend on where the picture came from,
    // such as the name of the input.
    EXPECT_EQ(fromInput.out, fromFile.out);
    EXPECT_EQ(fromInput.err, "");
}

TEST_F(CommandLine, NotGdfHasNoPictureToWrite) {
    const std::string output = dir_ / "notes.png";
    const auto run = RunGdfconv({notGdf_, output});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_THAT(run.ErrLines(), ElementsAre("gdfconv: " + notGdf_ + ": not a GDF picture"));
    EXPECT_FALSE(Exists(output));
}

TEST_F(CommandLine, FormatFollowsTheExtensionOrTheOption) {
    // One conversion of the fixture's picture: the arguments before the input, the output name
    // whose extension may choose the format, and the bytes the written file must begin with.
    struct Case {
        std::vector<std::string> arguments; // the output name is appended
        std::string outputName;
        std::string beginsWith;
    };
    // The EMF text is given its length because a plain literal would end at its first zero byte
    // and compare only one. a.PNG shows that the case of the extension does not matter, and the
    // last row that --format wins over the extension.
    const std::vector<Case> cases = {
        {{}, "a.trace", "DlSetDeviceNames"},
        {{}, "a.emf", std::string("\x01\x00\x00\x00", 4)},
        {{}, "a.svg", "<?xml"},
        {{}, "a.pdf", "%PDF-"},
        {{}, "a.png", "\x89PNG"},
        {{}, "a.PNG", "\x89PNG"},
        {{}, "a.ps", "%!PS"},
        {{}, "a.eps", "%!PS-Adobe"},
        {{"--format=trace"}, "b.png", "DlSetDeviceNames"},
    };
    for (const auto &c : cases) {
        const std::string output = dir_ / c.outputName;
        auto arguments = c.arguments;
        arguments.push_back(picture_);
        arguments.push_back(output);
        const auto run = RunGdfconv(arguments);
        EXPECT_EQ(run.exitCode, 0) << c.outputName << ": " << run.err;
        EXPECT_EQ(run.err, "") << c.outputName;
        EXPECT_THAT(ReadFile(output), StartsWith(c.beginsWith)) << c.outputName;
    }
    // The EMF is an Enhanced Metafile: its signature stands at byte 40.
    EXPECT_EQ(ReadFile(dir_ / "a.emf").substr(40, 4), " EMF");
}

TEST_F(CommandLine, OutputByOptionAndToStandardOutput) {
    const auto toFile = RunGdfconv({"-o", dir_ / "x.svg", picture_});
    EXPECT_EQ(toFile.exitCode, 0);
    // Here the output is the second plain name and not an option. Both ways have to give the same
    // bytes, so an SVG may not contain the name of its output.
    const auto toOutput = RunGdfconv({"-f", "svg", picture_, "-"});
    EXPECT_EQ(toOutput.exitCode, 0);
    EXPECT_EQ(toOutput.out, ReadFile(dir_ / "x.svg"));
    // Without any output and format, PNG goes to standard output (not a terminal here).
    EXPECT_THAT(RunGdfconv({picture_}).out, StartsWith("\x89PNG"));
}

TEST_F(CommandLine, TheInputIsNeverOverwritten) {
    const std::string before = ReadFile(picture_);
    // With -o the name is certainly an output, so the command line is accepted and the run itself
    // refuses to write, with status 1 and not 2.
    const auto run = RunGdfconv({"-f", "trace", picture_, "-o", picture_});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_THAT(run.ErrLines(), ElementsAre(AllOf(HasSubstr(picture_), HasSubstr("is the input itself"))));
    EXPECT_EQ(ReadFile(picture_), before);
    // Also when the output is another name of the same file.
    const std::string link = dir_ / "link.trace";
    // The link has another path and leads to the same file, so comparing names alone would not
    // notice that the output is the input.
    ASSERT_EQ(::symlink(picture_.c_str(), link.c_str()), 0);
    EXPECT_EQ(RunGdfconv({"-f", "trace", picture_, "-o", link}).exitCode, 1);
    // A second name that is no output format is an input, never overwritten.
    const auto second = RunGdfconv({"-f", "png", picture_, picture_});
    EXPECT_EQ(second.exitCode, 2);
    EXPECT_THAT(second.err, HasSubstr("read as a second input"));
    EXPECT_EQ(ReadFile(picture_), before);
}

TEST_F(CommandLine, AnExistingOutputIsReplacedAndNoTemporaryFileStays) {
    const std::string output = dir_ / "out.trace";
    WriteFile(output, "old contents that are much longer than nothing at all\n");
    ASSERT_EQ(RunGdfconv({picture_, output}).exitCode, 0);
    EXPECT_THAT(ReadFile(output), StartsWith("DlSetDeviceNames"));
    // A failed conversion leaves nothing behind either.
    EXPECT_EQ(RunGdfconv({dir_ / "missing.gdf", dir_ / "missing.svg"}).exitCode, 1);
    // The listing is exact, so a temporary file or a half-written missing.svg would show up as an
    // extra name.
    EXPECT_THAT(ListDir(dir_.path()), ElementsAre("notes.txt", "out.trace", "picture.gdf"));
}

TEST_F(CommandLine, AnOutputIntoAMissingFolderFailsWithTheReason) {
    // None of the folders on the way exists, and the converter is expected to fail and not to make
    // them. The message is tied to the input's name.
    const auto run = RunGdfconv({picture_, dir_ / "no/such/folder/x.png"});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_THAT(run.ErrLines(), ElementsAre(AllOf(HasSubstr(picture_), HasSubstr("cannot create"))));
}

TEST_F(CommandLine, ProfileThatRefusesTheSetup) {
    const std::string profile = dir_ / "refusing.ini";
    // The mode chosen by ~Mode has a section without a Driver line, and that is what the setup
    // refuses.
    WriteFile(profile, "[vx_gdf]\n~Mode=Printer\n[Printer]\nColorTableSource=FILE\n");
    const auto run = RunGdfconv({"--profile", profile, "-f", "trace", picture_});
    EXPECT_EQ(run.exitCode, 1);
    // Not even a trace is written, in contrast to a missing input, whose trace shows the failed
    // run.
    EXPECT_EQ(run.out, "");
    EXPECT_THAT(run.ErrLines(), ElementsAre(AllOf(HasSubstr(picture_), HasSubstr("cannot be set up"))));
    // The same profile with a mode that has a driver is accepted.
    WriteFile(profile, "[vx_gdf]\n~Mode=Printer\n[Printer]\n[Plotter]\nDriver=plot\n");
    // --mode takes the place of the profile's own ~Mode: Printer still has no driver here, and
    // only the choice of Plotter lets the setup pass.
    EXPECT_EQ(RunGdfconv({"--profile", profile, "--mode", "Plotter", "-f", "trace", picture_}).exitCode, 0);
}

// The profile's colour table colours what gdfconv draws when its source is
// not FILE; the filter keeps it as read, so the trace stays the same.
TEST_F(CommandLine, TheProfilesColourTableColoursThePictures) {
    zt::GdfWriter gdf;
    gdf.Header(0, 0, 1000, 1000);
    gdf.Order(0x0A, {0x02});  // colour 2: red in the base palette
    // This order and 0x60 below enclose the line, so its four corners bound a filled area and the
    // colour shows as a fill.
    gdf.Order(0x68, {0x00});
    gdf.Order(0xC1, gdf.Points({{100, 100}, {900, 100}, {900, 900}, {100, 900}}));
    gdf.Order(0x60);
    const std::string area = dir_ / "area.gdf";
    WriteFile(area, gdf.Bytes());
    // The source becomes part of the file name, so the profiles for two sources exist side by side
    // and do not overwrite each other.
    const auto profileWith = [&](const std::string &source) {
        const std::string path = dir_ / ("colours-" + source + ".ini");
        // Only entry 2 matters to the picture. Its green of 200 is 0xC8, so the SVG shows #00c800
        // where the table is used and #ff0000 where the base palette stays in force.
        WriteFile(path, "[vx_gdf]\n~Mode=Plot\n[Plot]\nDriver=plot\nColorTableSource=" + source +
                            "\nColor[000]=(0, 0, 0), \"black\"\nColor[001]=(0, 0, 255), \"blue\"\n"
                            "Color[002]=(0, 200, 0), \"green\"\n");
        return path;
    };
    const auto svg = [&](const std::vector<std::string> &profile) {
        std::vector<std::string> arguments = profile;
        arguments.insert(arguments.end(), {"-f", "svg", area, "-o", "-"});
        const auto run = RunGdfconv(arguments);
        EXPECT_EQ(run.exitCode, 0) << run.err;
        return run.out;
    };
    EXPECT_THAT(svg({}), AllOf(HasSubstr("#ff0000"), Not(HasSubstr("#00c800"))));
    EXPECT_THAT(svg({"--profile", profileWith("PLOTTER")}), AllOf(HasSubstr("#00c800"), Not(HasSubstr("#ff0000"))));
    // The small letters are deliberate input: "file" has to count as FILE and leave the table
    // unused.
    EXPECT_THAT(svg({"--profile", profileWith("file")}), AllOf(HasSubstr("#ff0000"), Not(HasSubstr("#00c800"))));
    const auto trace = [&](const std::vector<std::string> &profile) {
        std::vector<std::string> arguments = profile;
        arguments.insert(arguments.end(), {"-f", "trace", area, "-o", "-"});
        return RunGdfconv(arguments).out;
    };
    // The two profiles draw in different colours but differ only in the source, so equal traces
    // show that the choice is made after the filter has run.
    EXPECT_EQ(trace({"--profile", profileWith("PLOTTER")}), trace({"--profile", profileWith("file")}));
}

}  // namespace
}  // namespace gdfconv_test
