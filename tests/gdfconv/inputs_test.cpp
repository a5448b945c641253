// Inputs and messages: standard input without a name, failures that say why,
// text-mode transfers, input limits and time limits, the parser's
// conventions, messages in input order.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include "run_program.h"

namespace gdfconv_test {
namespace {

using ::testing::AllOf;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::Not;
using ::testing::StartsWith;

std::string SamplePath(const std::string &name) { return std::string(ZARED_SOURCE_DIR) + "/samples/" + name; }

// What a text-mode transfer makes of binary bytes: EBCDIC translated to
// ASCII (code page 037) and a line end after every 80-byte record.
std::string TextModeTransfer(const std::string &bytes) {
    static const unsigned char kTable[256] = {
        0x00, 0x01, 0x02, 0x03, 0x9C, 0x09, 0x86, 0x7F, 0x97, 0x8D, 0x8E, 0x0B, 0x0C, 0x0D, 0x0E, 0x0F,
        0x10, 0x11, 0x12, 0x13, 0x9D, 0x85, 0x08, 0x87, 0x18, 0x19, 0x92, 0x8F, 0x1C, 0x1D, 0x1E, 0x1F,
        0x80, 0x81, 0x82, 0x83, 0x84, 0x0A, 0x17, 0x1B, 0x88, 0x89, 0x8A, 0x8B, 0x8C, 0x05, 0x06, 0x07,
        0x90, 0x91, 0x16, 0x93, 0x94, 0x95, 0x96, 0x04, 0x98, 0x99, 0x9A, 0x9B, 0x14, 0x15, 0x9E, 0x1A,
        0x20, 0xA0, 0xE2, 0xE4, 0xE0, 0xE1, 0xE3, 0xE5, 0xE7, 0xF1, 0xA2, 0x2E, 0x3C, 0x28, 0x2B, 0x7C,
        0x26, 0xE9, 0xEA, 0xEB, 0xE8, 0xED, 0xEE, 0xEF, 0xEC, 0xDF, 0x21, 0x24, 0x2A, 0x29, 0x3B, 0xAC,
        0x2D, 0x2F, 0xC2, 0xC4, 0xC0, 0xC1, 0xC3, 0xC5, 0xC7, 0xD1, 0xA6, 0x2C, 0x25, 0x5F, 0x3E, 0x3F,
        0xF8, 0xC9, 0xCA, 0xCB, 0xC8, 0xCD, 0xCE, 0xCF, 0xCC, 0x60, 0x3A, 0x23, 0x40, 0x27, 0x3D, 0x22,
        0xD8, 0x61, 0x62, 0x63, 0x64, 0x65, 0x66, 0x67, 0x68, 0x69, 0xAB, 0xBB, 0xF0, 0xFD, 0xFE, 0xB1,
        0xB0, 0x6A, 0x6B, 0x6C, 0x6D, 0x6E, 0x6F, 0x70, 0x71, 0x72, 0xAA, 0xBA, 0xE6, 0xB8, 0xC6, 0xA4,
        0xB5, 0x7E, 0x73, 0x74, 0x75, 0x76, 0x77, 0x78, 0x79, 0x7A, 0xA1, 0xBF, 0xD0, 0xDD, 0xDE, 0xAE,
        0x5E, 0xA3, 0xA5, 0xB7, 0xA9, 0xA7, 0xB6, 0xBC, 0xBD, 0xBE, 0x5B, 0x5D, 0xAF, 0xA8, 0xB4, 0xD7,
        0x7B, 0x41, 0x42, 0x43, 0x44, 0x45, 0x46, 0x47, 0x48, 0x49, 0xAD, 0xF4, 0xF6, 0xF2, 0xF3, 0xF5,
        0x7D, 0x4A, 0x4B, 0x4C, 0x4D, 0x4E, 0x4F, 0x50, 0x51, 0x52, 0xB9, 0xFB, 0xFC, 0xF9, 0xFA, 0xFF,
        0x5C, 0xF7, 0x53, 0x54, 0x55, 0x56, 0x57, 0x58, 0x59, 0x5A, 0xB2, 0xD4, 0xD6, 0xD2, 0xD3, 0xD5,
        0x30, 0x31, 0x32, 0x33, 0x34, 0x35, 0x36, 0x37, 0x38, 0x39, 0xB3, 0xDB, 0xDC, 0xD9, 0xDA, 0x9F,
    };
    std::string out;
    for (size_t i = 0; i < bytes.size(); ++i) {
        out += char(kTable[static_cast<unsigned char>(bytes[i])]);
        if (i % 80 == 79) out += "\r\n";
    }
    return out;
}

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
    const bool root = ::geteuid() == 0;
    struct Case {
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
        EXPECT_THAT(run.ErrLines(), ElementsAre("gdfconv: " + c.input + ": " + c.reason));
    }
}

TEST(Inputs, ATextModeTransferIsNamedWithTheFix) {
    TempDir dir;
    const std::string sent = dir / "sent.gdf";
    WriteFile(sent, TextModeTransfer(ReadFile(SamplePath("showcase.gdf"))));
    const auto run = RunGdfconv({sent, dir / "out.png"});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_THAT(run.err, AllOf(HasSubstr("text-mode (EBCDIC to ASCII) transfer"), HasSubstr("in binary")));
    // Pictures as they should be, and files that are no GDF at all, are not taken for one.
    for (const std::string name : {"showcase.gdf", "text.gdf", "areas.gdf"})
        EXPECT_THAT(RunGdfconv({SamplePath(name), "-o", "/dev/null"}).err, Not(HasSubstr("text-mode"))) << name;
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
    ASSERT_EQ(run.ErrLines().size(), 1u) << run.err;
    EXPECT_THAT(run.ErrLines()[0], AllOf(HasSubstr("ends early"), HasSubstr("--strict")));
}

TEST(Inputs, OptionsGroupAndAbbreviateAndAnOutputWithoutExtensionIsPng) {
    TempDir dir;
    const auto grouped = RunGdfconv({"-qf", "svg", SamplePath("text.gdf")});
    EXPECT_EQ(grouped.exitCode, 0) << grouped.err;
    EXPECT_THAT(grouped.out, StartsWith("<?xml"));
    const auto abbreviated = RunGdfconv({"--form=trace", "--back", "navy", SamplePath("text.gdf")});
    EXPECT_EQ(abbreviated.exitCode, 0) << abbreviated.err;
    EXPECT_THAT(abbreviated.out, StartsWith("DlSetDeviceNames"));
    EXPECT_EQ(RunGdfconv({SamplePath("text.gdf"), "-o", dir / "noext"}).exitCode, 0);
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
        if (i == 0) {
            arguments.back() = SamplePath("showcase.gdf");
            expected.pop_back();
        }
    }
    const auto run = RunGdfconv(arguments);
    std::vector<std::string> failures = run.ErrLines();
    ASSERT_FALSE(failures.empty());
    failures.pop_back(); // the summary
    EXPECT_EQ(failures, expected);
}

TEST(Inputs, TheInputFromStandardInputOrAFifoIsBounded) {
    const auto run = RunGdfconv({"--max-input", "1k", "-f", "trace", "-"}, std::string(5000, 'x'));
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_THAT(run.ErrLines(), ElementsAre(AllOf(HasSubstr("larger than 1 KiB"), HasSubstr("--max-input"))));
    // A FIFO that nobody writes to gives up after --timeout, and the batch goes on.
    TempDir dir;
    ASSERT_EQ(::mkfifo((dir / "silent.gdf").c_str(), 0600), 0);
    const auto batch = RunGdfconv({"--timeout", "1", "-f", "trace", "--output-dir", dir / "out", dir / "silent.gdf",
                                   SamplePath("text.gdf")});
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
    const auto relative = RunProgram("sh", {"-c", "cd \"$1\" && TMPDIR=tmp exec \"$0\" -f trace -", GDFCONV_PATH,
                                            dir.path()},
                                     picture);
    EXPECT_EQ(relative.exitCode, 0) << relative.err;
    EXPECT_THAT(relative.out, HasSubstr("Result 0"));
    EXPECT_THAT(ListDir(dir / "tmp"), ElementsAre());
    const auto unusable = RunProgram("env", {"TMPDIR=/nonexistent", GDFCONV_PATH, "-q", "-f", "trace", "-"}, picture);
    EXPECT_EQ(unusable.exitCode, 1);
    EXPECT_THAT(unusable.err, AllOf(HasSubstr("/nonexistent"), HasSubstr("TMPDIR")));
}

}  // namespace
}  // namespace gdfconv_test
