// Memory near its end: pictures that ask for more than a conversion may hold
// fail alone or draw without what does not fit, and nothing aborts.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>

#include "run_program.h"
#include "support/gdf_writer.h"

namespace gdfconv_test {
namespace {

using ::testing::AllOf;
using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::Not;
using ::testing::StartsWith;
using zt::ByteString;
using zt::GdfWriter;
using zt::Join;

std::string Sample() { return std::string(ZARED_SOURCE_DIR) + "/samples/showcase.gdf"; }

// A one-bit 32767 x 32767 image (134 MB) begun and ended at once.
void LargestImage(GdfWriter &gdf, int dataOrders) {
    gdf.Order(0xD1, Join({gdf.Point(0, 800), {0, 0}, GdfWriter::Int16(32767), GdfWriter::Int16(32767)}));
    for (int i = 0; i < dataOrders; ++i) gdf.Order(0x92, ByteString(255, 0xAA));
    gdf.Order(0x93);
}

// Thirty such images in 432 bytes: 4 GB asked for.
std::vector<uint8_t> ImageBomb() {
    GdfWriter gdf;
    gdf.Header(0, 0, 1000, 800);
    for (int i = 0; i < 30; ++i) LargestImage(gdf, 0);
    return gdf.Bytes();
}

bool StartsAny(const std::vector<std::string> &lines, const std::string &start) {
    return std::any_of(lines.begin(), lines.end(), [&](const std::string &l) { return l.rfind(start, 0) == 0; });
}

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kAddressSpaceLimitWorks = false;  // the sanitizer's shadow takes terabytes of it
#else
constexpr bool kAddressSpaceLimitWorks = true;
#endif

// A batch of an image bomb and an ordinary picture, run under 3 GB of
// address space: each file is finished (the bomb with the images that fit
// the memory limit, told as incomplete even with -q), whatever the output.
TEST(Memory, ImageBombsInABatchUnderALowAddressSpaceLimitFinishEveryFile) {
    if (!kAddressSpaceLimitWorks) GTEST_SKIP() << "an address-space limit does not work under the sanitizers";
    TempDir dir;
    WriteFile(dir / "bomb.gdf", ImageBomb());
    WriteFile(dir / "ordinary.gdf", ReadFile(Sample()));
    for (const std::string format : {"trace", "svg", "png", "emf"}) {
        const std::string out = dir / ("out-" + format);
        const auto run = RunProgram("/bin/sh", {"-c", "ulimit -v 3000000 && exec \"$0\" \"$@\"", GDFCONV_PATH, "-q",
                                                "-j", "2", "-f", format, "--output-dir", out, dir / "bomb.gdf",
                                                dir / "ordinary.gdf"});
        EXPECT_EQ(run.exitCode, 3) << format << ": " << run.err;
        EXPECT_THAT(run.ErrLines(), ElementsAre(AllOf(HasSubstr("bomb.gdf: incomplete:"), HasSubstr("--max-memory"))))
            << format;
        EXPECT_THAT(ListDir(out), Contains(StartsWith("ordinary."))) << format;
        EXPECT_THAT(ListDir(out), Contains(StartsWith("bomb."))) << format;
        if (format == "trace") {
            const auto lines = Lines(ReadFile(out + "/bomb.trace"));
            EXPECT_TRUE(StartsAny(lines, "Status 3 27 ")) << "the images past the limit are told";
            EXPECT_TRUE(StartsAny(lines, "DlImageRows ")) << "the images within it are drawn";
            ASSERT_FALSE(lines.empty());
            EXPECT_EQ(lines.back(), "Result 0");
        }
    }
}

// A small --max-memory leaves the large image out, with status 27 in words,
// and draws the rest, told as incomplete (exit 3); the default limit draws it.
TEST(Memory, ASmallMaxMemoryLeavesTheLargeImageOutAndDrawsTheRest) {
    TempDir dir;
    GdfWriter gdf;
    gdf.Header(0, 0, 1000, 800);
    gdf.Order(0xC1, gdf.Points({{0, 10}, {10, 10}}));
    LargestImage(gdf, 1);
    gdf.Order(0xC1, gdf.Points({{0, 20}, {10, 20}}));
    WriteFile(dir / "image.gdf", gdf.Bytes());
    for (const char *limit : {"16M", "1G"}) {
        const bool small = std::string(limit) == "16M";
        const auto trace = RunGdfconv({"--max-memory", limit, "-f", "trace", dir / "image.gdf", "-o", "-"});
        EXPECT_EQ(trace.exitCode, small ? 3 : 0) << limit << ": " << trace.err;
        const auto lines = Lines(trace.out);
        EXPECT_THAT(lines, Contains("DlPolyline 2 0 10 10 10")) << limit;
        EXPECT_THAT(lines, Contains("DlPolyline 2 0 20 10 20")) << limit;
        EXPECT_EQ(StartsAny(lines, "DlBeginImage "), !small) << limit;
        const auto svg = RunGdfconv({"--max-memory", limit, "-f", "svg", dir / "image.gdf", "-o", dir / "image.svg"});
        EXPECT_EQ(svg.exitCode, small ? 3 : 0) << limit << ": " << svg.err;
        if (small) {
            EXPECT_THAT(svg.err, HasSubstr("warning: out of memory")) << limit;
            EXPECT_THAT(svg.err, HasSubstr("image.gdf: incomplete: the picture needs more memory than --max-memory "
                                           "allows (16 MiB)"))
                << limit;
        } else {
            EXPECT_THAT(svg.err, Not(HasSubstr("out of memory"))) << limit;
            EXPECT_THAT(ReadFile(dir / "image.svg"), HasSubstr("<image")) << limit;
        }
    }
}

// A picture whose image of `width` x 1000 one-bit pixels is recorded row by
// row (width / 8 kB in all), between two lines.
std::vector<uint8_t> PictureWithImage(int width) {
    GdfWriter gdf;
    gdf.Header(0, 0, 1000, 800);
    gdf.Order(0xC1, gdf.Points({{0, 10}, {1000, 700}}));
    gdf.Order(0xD1, Join({gdf.Point(0, 700), {0, 0}, GdfWriter::Int16(width), GdfWriter::Int16(1000)}));
    for (int i = 0; i < 4; ++i) gdf.Order(0x92, ByteString(255, 0xA5));
    gdf.Order(0x93);
    gdf.Order(0xC1, gdf.Points({{0, 700}, {1000, 10}}));
    return gdf.Bytes();
}

// What one picture gets never depends on what the others beside it hold:
// fifteen that each fit the limit alone, and one that does not, give the
// same outputs one at a time and all at once. The one past the limit is
// told as incomplete even under -q, and the run ends with status 3.
TEST(Memory, ABatchGivesTheSameOutputsWhateverTheJobs) {
    TempDir dir;
    std::vector<std::string> inputs;
    for (int i = 0; i < 15; ++i) {
        inputs.push_back(dir / ("fits" + std::to_string(i) + ".gdf"));
        WriteFile(inputs.back(), PictureWithImage(8000)); // 1 MB of rows
    }
    inputs.push_back(dir / "alone-too-large.gdf");
    WriteFile(inputs.back(), PictureWithImage(32000)); // 4 MB of rows
    for (const std::string format : {"trace", "svg", "png"}) {
        std::string first;
        for (const std::string jobs : {"1", "15"}) {
            const std::string out = dir / (format + "-" + jobs);
            std::vector<std::string> arguments = {"-q", "--max-memory", "3M", "-j", jobs, "-f", format, "--output-dir", out};
            // A small page: the page a PNG is drawn on counts against the limit too.
            if (format == "png") arguments.insert(arguments.end(), {"-w", "100"});
            arguments.insert(arguments.end(), inputs.begin(), inputs.end());
            const auto run = RunGdfconv(arguments);
            EXPECT_EQ(run.exitCode, 3) << format << " -j " << jobs << ": " << run.err;
            EXPECT_THAT(run.ErrLines(), ElementsAre(AllOf(HasSubstr("alone-too-large.gdf: incomplete: the picture needs "
                                                                    "more memory than --max-memory allows (3 MiB)"))))
                << format << " -j " << jobs;
            std::string all;
            for (const auto &name : ListDir(out)) all += name + "\n" + ReadFile(out + "/" + name);
            if (first.empty()) first = all;
            else EXPECT_TRUE(all == first) << format << ": -j 15 gave other outputs than -j 1";
        }
    }
    // Without -q the summary counts it apart.
    const auto told = RunGdfconv({"--max-memory", "3M", "-f", "trace", "--output-dir", dir / "told", inputs.front(),
                                  inputs.back()});
    EXPECT_EQ(told.exitCode, 3);
    EXPECT_THAT(told.ErrLines(), Contains("gdfconv: 1 of 2 files converted, 1 incomplete (--max-memory), 0 failed"));
}

// The trace goes out as it is made; an output that cannot take it fails the file.
TEST(Memory, ATraceThatCannotBeWrittenFailsTheFile) {
    const auto run = RunGdfconv({"-f", "trace", Sample(), "-o", "/dev/full"});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_THAT(run.err, HasSubstr("cannot write /dev/full"));
}

}  // namespace
}  // namespace gdfconv_test
