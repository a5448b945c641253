// What one file may take: --timeout holds for drawing and writing in every
// format as well as for reading, and --max-output for every output. A file
// past either fails in words, and nothing of it is put in place.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>

#include <sys/stat.h>
#include <unistd.h>

#include "run_program.h"

namespace gdfconv_test {
namespace {

using ::testing::AllOf;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::StartsWith;

const std::filesystem::path kRegressions =
    std::filesystem::path(ZARED_SOURCE_DIR) / "tests" / "robustness" / "regressions";
const char *const kFormats[] = {"trace", "emf", "svg", "pdf", "png", "ps", "eps"};

std::string Sample() { return std::string(ZARED_SOURCE_DIR) + "/samples/showcase.gdf"; }

// A picture of 6 kB whose one segment of eight pattern-filled areas, each
// the whole page, is called 1000 times: about a minute as PostScript (its
// slowness itself awaits a fix).
std::string SlowPicture() {
    return (kRegressions / "awaiting-fix" / "pattern-areas-called-1000-times-ps-time.gdf").string();
}

double SecondsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Every input that once ran far too long, in every format, finishes within
// the limits: converted, or failed with the reason and nothing in place.
TEST(Limits, EveryRecordedSlowInputEndsWithinTheTimeoutInEveryFormat) {
    std::vector<std::string> inputs;
    for (const auto &entry : std::filesystem::directory_iterator(kRegressions))
        if (entry.path().extension() == ".gdf") inputs.push_back(entry.path().string());
    inputs.push_back(SlowPicture());
    ASSERT_FALSE(inputs.empty());
    TempDir dir;
    for (const char *format : kFormats) {
        const std::string out = dir / format;
        // Bounded in size too: some of them make traces of gigabytes, which
        // would measure the disk rather than the time limit.
        std::vector<std::string> arguments = {"-q", "--timeout", "2", "--max-output", "256M", "-j",
                                              std::to_string(inputs.size()), "-f", format, "--output-dir", out};
        arguments.insert(arguments.end(), inputs.begin(), inputs.end());
        const auto start = std::chrono::steady_clock::now();
        const auto run = RunGdfconv(arguments);
        EXPECT_LT(SecondsSince(start), 10) << format;
        EXPECT_TRUE(run.exitCode == 0 || run.exitCode == 1 || run.exitCode == 3) << format << ": " << run.err;
        const auto written = ListDir(out);
        for (const auto &input : inputs) {
            const std::string stem = std::filesystem::path(input).stem().string();
            const bool there = std::find_if(written.begin(), written.end(), [&](const std::string &name) {
                                   return name.rfind(stem + ".", 0) == 0;
                               }) != written.end();
            if (!there) {
                EXPECT_THAT(run.err, HasSubstr(input + ": ")) << format << ": no output and no reason";
            }
        }
        for (const auto &name : written) EXPECT_NE(name.front(), '.') << format << ": " << name << " left behind";
    }
}

// The slow picture as PostScript: stopped at the time limit while Cairo
// writes the document out, not a minute later.
TEST(Limits, TheTimeoutStopsADocumentBeingWritten) {
    TempDir dir;
    for (const char *format : {"ps", "eps"}) {
        const std::string output = dir / (std::string("slow.") + format);
        const auto start = std::chrono::steady_clock::now();
        const auto run = RunGdfconv({"--timeout", "1", "-f", format, SlowPicture(), "-o", output});
        EXPECT_LT(SecondsSince(start), 5) << format;
        EXPECT_EQ(run.exitCode, 1) << format;
        EXPECT_THAT(run.ErrLines(), ElementsAre(HasSubstr(": not finished within 1 second (--timeout)"))) << format;
        EXPECT_FALSE(Exists(output)) << format;
    }
    EXPECT_THAT(ListDir(dir.path()), ElementsAre());
}

// An output FIFO that nobody opens, or whose reader takes nothing, is
// given up on at the time limit; one that is read takes the picture.
TEST(Limits, AnOutputFifoWithoutAReaderIsGivenUpOn) {
    TempDir dir;
    const std::string fifo = dir / "out.svg";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    auto start = std::chrono::steady_clock::now();
    const auto unread = RunGdfconv({"--timeout", "1", "-f", "svg", Sample(), "-o", fifo});
    EXPECT_LT(SecondsSince(start), 5);
    EXPECT_EQ(unread.exitCode, 1);
    EXPECT_THAT(unread.ErrLines(), ElementsAre(AllOf(HasSubstr("nothing read from " + fifo + " within 1 second"),
                                                     HasSubstr("--timeout"))));
    // Opened for reading and writing (so that it has a reader) by a shell that never reads.
    start = std::chrono::steady_clock::now();
    const auto stalled = RunProgram(
        "sh", {"-c", "exec 3<>\"$1\"; \"$0\" --timeout 1 -f trace \"$2\" -o \"$1\"", GDFCONV_PATH, fifo, SlowPicture()});
    EXPECT_LT(SecondsSince(start), 5);
    EXPECT_EQ(stalled.exitCode, 1);
    EXPECT_THAT(stalled.err, HasSubstr("not finished within 1 second (--timeout)"));
    const auto read = RunProgram("sh", {"-c", "cat \"$1\" > \"$2\" & \"$0\" --timeout 5 -f svg \"$3\" -o \"$1\"; "
                                              "rc=$?; wait; exit $rc",
                                        GDFCONV_PATH, fifo, dir / "got.svg", Sample()});
    EXPECT_EQ(read.exitCode, 0) << read.err;
    EXPECT_THAT(ReadFile(dir / "got.svg"), StartsWith("<?xml"));
}

// Past --max-output an output is refused, in every format: a file is not
// put in place (an older one stays), standard output ends there.
TEST(Limits, AnOutputPastMaxOutputIsRefusedNotCut) {
    TempDir dir;
    for (const char *format : kFormats) {
        const std::string output = dir / (std::string("slow.") + format);
        WriteFile(output, "older");
        const auto run = RunGdfconv({"--max-output", "2k", "-f", format, SlowPicture(), "-o", output});
        EXPECT_EQ(run.exitCode, 1) << format;
        EXPECT_THAT(run.ErrLines(), ElementsAre(HasSubstr("the output would be larger than 2 KiB (--max-output); "
                                                          "it is refused")))
            << format;
        EXPECT_EQ(ReadFile(output), "older") << format;
    }
    const auto piped = RunGdfconv({"--max-output", "100k", "-f", "trace", SlowPicture(), "-o", "-"});
    EXPECT_EQ(piped.exitCode, 1);
    EXPECT_LE(piped.out.size(), size_t(100) << 10);
    EXPECT_THAT(piped.err, HasSubstr("larger than 100 KiB (--max-output)"));
    // Within the limit nothing changes.
    EXPECT_EQ(RunGdfconv({"--max-output", "100k", "-f", "svg", Sample(), "-o", dir / "small.svg"}).exitCode, 0);
}

}  // namespace
}  // namespace gdfconv_test
