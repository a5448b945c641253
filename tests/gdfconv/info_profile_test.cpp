// --info and --json describe pictures without drawing them; the profile is
// never silent and --verbose says what was used.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>

#include <sys/stat.h>
#include <unistd.h>

#include "run_program.h"
#include "support/gdf_writer.h"

namespace gdfconv_test {
namespace {

using ::testing::AllOf;
using ::testing::Contains;
using ::testing::HasSubstr;
using ::testing::Not;

// Runs the converter as a separate program on corpus pictures and on files written for the test,
// then judges it by exit code, standard output and standard error. The Info tests check the report
// text, the order counts and the JSON form; the Profile tests check which messages a profile or
// mode setting brings and whether it stops the conversion. The expected counts and names are tied
// to the corpus pictures, so a change to one of those has to be followed here.
std::string Corpus(const std::string &name) { return std::string(ZARED_SOURCE_DIR) + "/tests/corpus/" + name + ".gdf"; }

TEST(Info, DescribesEachPictureWithoutDrawingIt) {
    TempDir dir;
    // The input that cannot be opened comes last; the reports of the three before it are still
    // expected although the exit code is 1.
    const auto run = RunGdfconv({"--info", Corpus("showcase"), Corpus("image"), Corpus("structure"),
                                 dir / "missing.gdf"});
    EXPECT_EQ(run.exitCode, 1); // one input cannot be opened
    EXPECT_THAT(run.err, HasSubstr("missing.gdf: cannot open the input: No such file or directory"));
    // The fragments include indentation and line breaks, so a change in the report's layout fails
    // here just as a wrong value does.
    EXPECT_THAT(run.out, AllOf(HasSubstr(Corpus("showcase") + ":\n  status: 0 (success)\n"),
                               HasSubstr("  picture name: \"GDF PICTURE\"\n"),
                               HasSubstr("  frame: 0 0 1000 700\n  window: 0 0 1000 700\n"),
                               HasSubstr("    line: 13\n"), HasSubstr("  symbol sets: ADMUUKSF ADMUUARP\n"),
                               HasSubstr("  images: 32x32x1 16x16x4\n"), HasSubstr("  segments: 1\n")));
    // Has to run before cut.gdf is written below, while the folder is still expected to be empty.
    EXPECT_THAT(ListDir(dir.path()), ::testing::ElementsAre());
    // A picture cut short names its problem.
    const std::string whole = ReadFile(Corpus("showcase"));
    WriteFile(dir / "cut.gdf", whole.substr(0, whole.size() / 2));
    // The problem is looked for on standard output, since it is part of the report and not a
    // message.
    EXPECT_THAT(RunGdfconv({"--info", dir / "cut.gdf"}).out, HasSubstr("problems:\n    the picture data ends early"));
}

// The orders are counted through a window of the file, not the whole file
// read: orders that cross the window's edges count once, as does every one.
TEST(Info, CountsEveryOrderOfAPictureLargerThanItsWindow) {
    TempDir dir;
    zt::GdfWriter gdf;
    gdf.Header(0, 0, 1000, 750);
    for (int i = 0; i < 5000; ++i) {
        zt::ByteString points;
        // Lengths run from 2 points (i = 0) to 30 (i = 28) and then repeat, so the window's edges
        // fall at varied places within the orders. The largest y is 29 * 20 = 580, inside the
        // header's 750.
        for (int k = 0; k < 2 + i % 29; ++k) {
            const zt::ByteString p = gdf.Point(i % 1000, k * 20);
            points.insert(points.end(), p.begin(), p.end());
        }
        gdf.Order(0xC1, points);
    }
    gdf.Raw({0x00, 0x00, 0x00});
    // Guards the premise: 4 << 16 is 262144 bytes, and a picture made smaller by a later change
    // might no longer outgrow the window.
    ASSERT_GT(gdf.Bytes().size(), size_t(4) << 16);
    ASSERT_TRUE(gdf.Save(dir / "large.gdf"));
    const auto run = RunGdfconv({"--info", dir / "large.gdf"});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_THAT(run.out, HasSubstr("    line: 5000\n")) << run.out;
}

TEST(Info, JsonHoldsOneObjectPerInputInUtf8) {
    TempDir dir;
    std::filesystem::copy_file(Corpus("image"), dir / "caf\xC3\xA9.gdf");
    WriteFile(dir / "empty.gdf", "");
    WriteFile(dir / "notes.gdf", "plain text, not a picture\n");
    const auto run = RunGdfconv({"--info", "--json", dir / "caf\xC3\xA9.gdf", Corpus("text"),
                                 dir / "missing.gdf", dir / "empty.gdf",
                                 dir / "notes.gdf"});
    // What is not GDF fails --info as it fails a conversion, in the same words.
    EXPECT_EQ(run.exitCode, 1) << run.err;
    EXPECT_THAT(run.err, AllOf(HasSubstr("notes.gdf: not a GDF picture"), HasSubstr("empty.gdf: the file is empty"),
                               HasSubstr("missing.gdf: cannot open the input: No such file or directory")));
    EXPECT_THAT(run.out, AllOf(::testing::StartsWith("[\n{\"file\":"), HasSubstr("},\n{\"file\":"),
                               ::testing::EndsWith("}\n]\n"), HasSubstr("caf\xC3\xA9.gdf\""),
                               HasSubstr("\"statusWords\":\"success\""),
                               HasSubstr("{\"width\":32,\"height\":32,\"bitsPerPixel\":1}"),
                               HasSubstr("\"failure\":\"the file is empty\""),
                               HasSubstr("\"failure\":\"not a GDF picture\"")));
    // Read back by an independent JSON reader where there is one.
    WriteFile(dir / "info.json", run.out);
    const auto parsed = RunProgram("python3", {"-c", "import json,sys; d=json.load(open(sys.argv[1], encoding='utf-8')); "
                                                     "print(len(d), d[0]['orders']['begin image'], d[0]['file'][-8:], "
                                                     "[o['converted'] for o in d])",
                                               dir / "info.json"});
    if (parsed.exitCode == 0) {
        EXPECT_EQ(parsed.out, "5 4 caf\xC3\xA9.gdf [True, True, False, False, False]\n");
    }
}

TEST(Profile, WhatCannotBeUsedIsAWarningOrUnderStrictAnError) {
    TempDir dir;
    WriteFile(dir / "plot.ini", "[vx_gdf]\n~Mode=Plotter\n[Plotter]\nDriver=plot\n");
    struct Case {
        std::vector<std::string> options;
        std::string says;
    };
    // A device or FIFO is no profile, for the filter as for gdfconv: never read, never waited on.
    ASSERT_EQ(::mkfifo((dir / "fifo.ini").c_str(), 0600), 0);
    const std::vector<Case> cases = {
        {{"--profile", dir / "missing.ini"}, "the profile " + dir / "missing.ini" + " cannot be read (No such file"},
        {{"--profile", dir.path()}, "cannot be read (it is a folder"},
        {{"--profile", "/dev/zero"}, "the profile /dev/zero cannot be read (it is not a regular file"},
        {{"--profile", dir / "fifo.ini"}, "cannot be read (it is not a regular file"},
        {{"--mode", "Nope"}, "--mode Nope names no section: no profile was found (looked for "},
    };
    for (const auto &c : cases) {
        std::vector<std::string> arguments = c.options;
        arguments.insert(arguments.end(), {"-f", "trace", Corpus("text"), "-o", dir / "out.trace"});
        const auto run = RunGdfconv(arguments);
        EXPECT_EQ(run.exitCode, 0) << run.err;
        EXPECT_THAT(run.ErrLines(), Contains(AllOf(HasSubstr("warning"), HasSubstr(c.says))));
        arguments.insert(arguments.begin(), "--strict");
        const auto strict = RunGdfconv(arguments);
        EXPECT_EQ(strict.exitCode, 1);
        EXPECT_THAT(strict.ErrLines(), Contains(AllOf(HasSubstr(c.says), HasSubstr("--strict"))));
    }
    // A mode the profile lacks: the setup is refused, and the warning says why.
    const auto lacking = RunGdfconv({"--profile", dir / "plot.ini", "--mode", "Nope", "-f", "trace", Corpus("text")});
    EXPECT_EQ(lacking.exitCode, 1);
    EXPECT_THAT(lacking.err, HasSubstr("the mode Nope names no section of the profile " + dir / "plot.ini"));
}

// A profile of gigabytes (a sparse file) is read only as far as the filter
// reads one: at once, and what its start says is used.
TEST(Profile, AHugeProfileIsReadOnlyAsFarAsTheFilterReads) {
    TempDir dir;
    const std::string profile = dir / "huge.ini";
    WriteFile(profile, "[vx_gdf]\n~Mode=Plotter\n[Plotter]\nDriver=vx_gdf.0\n");
    ASSERT_EQ(::truncate(profile.c_str(), off_t(3) << 30), 0);
    const auto start = std::chrono::steady_clock::now();
    const auto run = RunGdfconv({"--verbose", "--profile", profile, "-f", "trace", Corpus("text"), "-o", dir / "t"});
    EXPECT_LT(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(), 10);
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_THAT(run.ErrLines(), Contains("gdfconv: driver: vx_gdf.0"));
}

TEST(Profile, VerboseSaysWhatWasUsed) {
    TempDir dir;
    // Spelling is varied on purpose of the check: the section is [plotter] but the mode says
    // Plotter, and spaces surround the equals sign and precede the commas. The mode is still found
    // and reported as Plotter.
    WriteFile(dir / "plot.ini",
              "[VX_GDF]\n~Mode = Plotter\n[plotter]\nDriver=pen plotter\n"
              "Font[001]=ADMUUARP , \"Swiss:Helvetica\"\nFont[002]=ADMUUKSF , \"Roman:Tms Rmn\"\n");
    const auto run = RunGdfconv({"--verbose", "--profile", dir / "plot.ini", "-f", "trace", Corpus("showcase")});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_THAT(run.ErrLines(),
                AllOf(Contains("gdfconv: profile: " + dir / "plot.ini"), Contains("gdfconv: mode: Plotter"),
                      Contains("gdfconv: driver: pen plotter"),
                      Contains("gdfconv: font substitution: ADMUUARP -> Swiss:Helvetica"),
                      Contains("gdfconv: font substitution: ADMUUKSF -> Roman:Tms Rmn"),
                      Contains("gdfconv: look: paper (from the page colour)"),
                      Contains(HasSubstr("fonts declared: "))));
    // Without --verbose none of it is said.
    const auto quiet = RunGdfconv({"--profile", dir / "plot.ini", "-f", "trace", Corpus("showcase")});
    EXPECT_THAT(quiet.err, Not(HasSubstr("profile")));
}

}  // namespace
}  // namespace gdfconv_test
