// Inputs and messages: standard input without a name, failures that say why,
// text-mode transfers, input limits and time limits, the parser's
// conventions, messages in input order.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "run_program.h"
#include "support/gdf_writer.h"
#include "support/text_transfer.h"

namespace gdfconv_test {
namespace {

using ::testing::AllOf;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::Not;
using ::testing::StartsWith;

std::string SamplePath(const std::string &name) { return std::string(ZARED_SOURCE_DIR) + "/samples/" + name; }

// The second argument of RunGdfconv is what the program gets on standard input, so the first call
// feeds it a whole sample and the second, without one, gives it nothing. Empty input has to fail
// with exactly one line that names standard input in place of a path.
TEST(Inputs, StandardInputIsReadWhenNoInputIsNamed) {
    const auto run = RunGdfconv({"-f", "svg"}, ReadFile(SamplePath("showcase.gdf")));
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_THAT(run.out, StartsWith("<?xml"));
    const auto empty = RunGdfconv({"-f", "svg"});
    EXPECT_EQ(empty.exitCode, 1);
    EXPECT_THAT(empty.ErrLines(), ElementsAre("gdfconv: standard input: the input is empty"));
}

TEST(Inputs, EveryFailureToOpenSaysWhy) {
    TempDir dir;
    WriteFile(dir / "empty.gdf", "");
    WriteFile(dir / "locked.gdf", "x");
    ::chmod((dir / "locked.gdf").c_str(), 0);
    // Permission bits do not keep root from opening a file, so mode 0 locks the file only for
    // other users. The flag decides below whether the locked case is run at all.
    const bool root = ::geteuid() == 0;
    struct Case {
        // input is both the path handed to the program and the path expected back in its message;
        // reason is the text that follows it.
        std::string input, reason;
    };
    std::vector<Case> cases = {
        {dir / "missing.gdf", "cannot open the input: No such file or directory"},
        {dir.path(), "cannot open the input: it is a folder"},
        {dir / "empty.gdf", "the file is empty"},
    };
    if (!root) cases.push_back({dir / "locked.gdf", "cannot open the input: Permission denied"});
    for (const auto &c : cases) {
        const auto run = RunGdfconv({"-f", "svg", c.input, "-o", dir / "out.svg"});
        EXPECT_EQ(run.exitCode, 1) << c.input;
        // ElementsAre with one string wants exactly one line, equal from end to end, so an extra
        // message such as a batch summary would fail here as well as a changed wording.
        EXPECT_THAT(run.ErrLines(), ElementsAre("gdfconv: " + c.input + ": " + c.reason));
    }
}

TEST(Inputs, ATextModeTransferIsNamedWithTheFix) {
    if (!zt::TextTransferAvailable()) GTEST_SKIP() << "no code page 037 converter on this system";
    TempDir dir;
    const std::string whole = ReadFile(SamplePath("showcase.gdf"));
    const zt::ByteString binary(whole.begin(), whole.end());
    // Both line-end styles are tried, and each result must be recognised with enough certainty to
    // fail the file, unlike the short picture further down.
    for (const zt::TextTransfer transfer : {zt::TextTransfer{zt::TextTransfer::LineEnds::CrLf, 80},
                                            zt::TextTransfer{zt::TextTransfer::LineEnds::Lf, 0}}) {
        const std::string sent = dir / "sent.gdf";
        const zt::ByteString text = zt::SendInTextMode(binary, transfer);
        WriteFile(sent, std::string(text.begin(), text.end()));
        const auto run = RunGdfconv({sent, dir / "out.png"});
        EXPECT_EQ(run.exitCode, 1);
        EXPECT_THAT(run.err, AllOf(HasSubstr("text-mode (EBCDIC to ASCII) transfer"), HasSubstr("in binary")));
        // Both rounds name the same out.png, so a file left by either of them would be caught.
        EXPECT_FALSE(std::filesystem::exists(dir / "out.png"));
    }
    // Cut short, a short one is only suspected: what it draws is written, with the suspicion.
    zt::GdfWriter gdf;
    gdf.Header(0, 0, 1000, 1000);
    for (int line = 0; line < 8; ++line)
        gdf.Order(0xC1, gdf.Points({{line * 90, 10}, {900, line * 70}, {line * 30, 999}, {5, 5}, {440, 3}, {7, 800}}));
    zt::ByteString suspect = zt::SendInTextMode(gdf.Bytes(), {zt::TextTransfer::LineEnds::CrLf, 80});
    // The five bytes come off after the conversion, so it is the converted text that ends early,
    // not the picture that went into it. This is what turns the error into a warning with exit
    // status 0.
    suspect.resize(suspect.size() - 5);
    WriteFile(dir / "suspect.gdf", suspect);
    const auto suspected = RunGdfconv({dir / "suspect.gdf", dir / "suspect.png"});
    EXPECT_EQ(suspected.exitCode, 0);
    EXPECT_THAT(suspected.err,
                HasSubstr("warning: the file may have been sent through a text-mode (EBCDIC to ASCII) transfer; if the "
                          "picture looks wrong, transfer it from the host again in binary"));
    EXPECT_TRUE(std::filesystem::exists(dir / "suspect.png"));
    // Pictures as they should be, cut ones, and files that are no GDF at all, are not taken for one.
    for (const std::string name : {"showcase.gdf", "text.gdf", "areas.gdf"})
        EXPECT_THAT(RunGdfconv({SamplePath(name), "-o", "/dev/null"}).err, Not(HasSubstr("text-mode"))) << name;
    // A third of the untouched binary sample: damage of another kind, which must be told as a cut
    // and still be drawn, since --strict is not given.
    WriteFile(dir / "cut.gdf", whole.substr(0, whole.size() / 3));
    const auto cut = RunGdfconv({dir / "cut.gdf", dir / "cut.png"});
    EXPECT_EQ(cut.exitCode, 0);
    EXPECT_THAT(cut.err, AllOf(HasSubstr("cut short"), Not(HasSubstr("text-mode"))));
    EXPECT_TRUE(std::filesystem::exists(dir / "cut.png"));
    WriteFile(dir / "notes.txt", "Plain words, as any text file holds them.\nA second line.\n");
    EXPECT_THAT(RunGdfconv({dir / "notes.txt", "-o", "/dev/null"}).err, Not(HasSubstr("text-mode")));
}

TEST(Inputs, StrictReportsAProblemOnce) {
    TempDir dir;
    const std::string cut = dir / "cut.gdf";
    const std::string whole = ReadFile(SamplePath("showcase.gdf"));
    WriteFile(cut, whole.substr(0, whole.size() / 2));
    const auto run = RunGdfconv({"--strict", cut, "-o", dir / "cut.png"});
    EXPECT_EQ(run.exitCode, 1);
    // ASSERT rather than EXPECT, because the next line takes element 0 and must not run on an
    // empty list.
    ASSERT_EQ(run.ErrLines().size(), 1u) << run.err;
    EXPECT_THAT(run.ErrLines()[0], AllOf(HasSubstr("ends early"), HasSubstr("--strict")));
}

TEST(Inputs, OptionsGroupAndAbbreviateAndAnOutputWithoutExtensionIsPng) {
    TempDir dir;
    // -qf is -q and -f in one word, with svg as the value of -f. No output is named, so the
    // picture comes out on standard output.
    const auto grouped = RunGdfconv({"-qf", "svg", SamplePath("text.gdf")});
    EXPECT_EQ(grouped.exitCode, 0) << grouped.err;
    EXPECT_THAT(grouped.out, StartsWith("<?xml"));
    // Covers both ways to give a shortened long option its value: joined with = and as the next
    // argument.
    const auto abbreviated = RunGdfconv({"--form=trace", "--back", "navy", SamplePath("text.gdf")});
    EXPECT_EQ(abbreviated.exitCode, 0) << abbreviated.err;
    EXPECT_THAT(abbreviated.out, StartsWith("DlSetDeviceNames"));
    EXPECT_EQ(RunGdfconv({SamplePath("text.gdf"), "-o", dir / "noext"}).exitCode, 0);
    // The \x89 escape ends before the P, which is no hexadecimal digit, so the literal is the
    // first four bytes of the PNG signature.
    EXPECT_THAT(ReadFile(dir / "noext"), StartsWith("\x89PNG"));
}

TEST(Inputs, BatchMessagesComeInInputOrder) {
    TempDir dir;
    std::vector<std::string> arguments = {"-j", "8", "-f", "trace", "--output-dir", dir / "out"};
    std::vector<std::string> expected;
    for (int i = 0; i < 24; ++i) {
        // A large picture first, so that later ones would finish before it.
        const std::string name = dir / (std::string("m") + std::to_string(100 + i) + ".gdf");
        arguments.push_back(name);
        expected.push_back("gdfconv: " + name + ": cannot open the input: No such file or directory");
        // The first round swaps its absent name for a real sample and takes its expected message
        // back, which leaves 24 inputs and 23 failures, m101 to m123.
        if (i == 0) {
            arguments.back() = SamplePath("showcase.gdf");
            expected.pop_back();
        }
    }
    const auto run = RunGdfconv(arguments);
    std::vector<std::string> failures = run.ErrLines();
    // pop_back on an empty vector is undefined, so the test has to stop here if nothing was
    // reported.
    ASSERT_FALSE(failures.empty());
    failures.pop_back(); // the summary
    // Whole vectors are compared, so order counts: the same messages in another sequence fail,
    // whichever of the eight jobs ended first.
    EXPECT_EQ(failures, expected);
}

TEST(Inputs, TheInputFromStandardInputOrAFifoIsBounded) {
    // 5000 bytes stand against a limit of 1024. The lone - names standard input explicitly.
    const auto run = RunGdfconv({"--max-input", "1k", "-f", "trace", "-"}, std::string(5000, 'x'));
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_THAT(run.ErrLines(), ElementsAre(AllOf(HasSubstr("larger than 1 KiB"), HasSubstr("--max-input"))));
    // A FIFO that nobody writes to gives up after --timeout, and the batch goes on.
    TempDir dir;
    // Opening a FIFO to read normally blocks until a writer opens it, so without a time limit this
    // input could hold up the batch for good.
    ASSERT_EQ(::mkfifo((dir / "silent.gdf").c_str(), 0600), 0);
    const auto batch = RunGdfconv({"--timeout", "1", "-f", "trace", "--output-dir", dir / "out", dir / "silent.gdf",
                                   SamplePath("text.gdf")});
    // One failed input is enough for status 1 even though the other is converted; the listing
    // below shows that text.gdf still got its output.
    EXPECT_EQ(batch.exitCode, 1);
    EXPECT_THAT(batch.err, HasSubstr("within 1 second (--timeout)"));
    EXPECT_THAT(ListDir(dir / "out"), ElementsAre("text.trace"));
    // The time limit covers the conversion itself, and nothing is written then.
    const auto late = RunGdfconv({"--timeout", "0.000001", SamplePath("showcase.gdf"), dir / "late.png"});
    EXPECT_EQ(late.exitCode, 1);
    EXPECT_THAT(late.err, HasSubstr("not finished within 1e-06 seconds (--timeout)"));
    EXPECT_FALSE(Exists(dir / "late.png"));
}

TEST(Inputs, TheTemporaryFolderIsCheckedAndMayBeRelative) {
    TempDir dir;
    ASSERT_EQ(::mkdir((dir / "tmp").c_str(), 0700), 0);
    const std::string picture = ReadFile(SamplePath("text.gdf"));
    // With sh -c the arguments after the script become $0 and $1, here the program and the folder.
    // The cd comes first so that TMPDIR=tmp means the tmp inside that folder; GDFCONV_PATH must
    // therefore still resolve after the change of folder.
    const auto relative = RunProgram("sh", {"-c", "cd \"$1\" && TMPDIR=tmp exec \"$0\" -f trace -", GDFCONV_PATH,
                                            dir.path()},
                                     picture);
    EXPECT_EQ(relative.exitCode, 0) << relative.err;
    EXPECT_THAT(relative.out, HasSubstr("Result 0"));
    // An empty ElementsAre matches only an empty list: nothing temporary may remain after a
    // successful run.
    EXPECT_THAT(ListDir(dir / "tmp"), ElementsAre());
    // The error must name both the folder and the variable it came from, and -q must not silence
    // it.
    const auto unusable = RunProgram("env", {"TMPDIR=/nonexistent", GDFCONV_PATH, "-q", "-f", "trace", "-"}, picture);
    EXPECT_EQ(unusable.exitCode, 1);
    EXPECT_THAT(unusable.err, AllOf(HasSubstr("/nonexistent"), HasSubstr("TMPDIR")));
}

}  // namespace
}  // namespace gdfconv_test
