// Every corpus picture through the converter, in every format, each output
// read back by a reader that is not ours; batches into a folder.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "corpus/pictures.h"
#include <sys/stat.h>

#include "emf_header.h"
#include "readers.h"
#include "run_program.h"

namespace gdfconv_test {
namespace {

using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::Not;

// The corpus folder is compiled in through ZARED_CORPUS_DIR, so the tests find the files whatever
// the working directory is.
std::string CorpusFile(const std::string &name) { return std::string(ZARED_CORPUS_DIR) + "/" + name + ".gdf"; }

// Keeps the generator's order and takes names from it, not from the folder, so a stray .gdf in the
// folder is not converted, while a picture whose file is absent makes the run fail.
std::vector<std::string> CorpusFiles() {
    std::vector<std::string> files;
    for (const auto &picture : corpus::Pictures()) files.push_back(CorpusFile(picture.name));
    return files;
}

// gdfconv -f FORMAT --output-dir DIR every corpus file.
ProgramResult ConvertCorpus(const std::string &format, const std::string &dir,
                            const std::vector<std::string> &extra = {}) {
    std::vector<std::string> arguments{"-f", format, "--output-dir", dir};
    // The extra arguments go ahead of the corpus files. They may be options with values or further
    // inputs, as the batch test uses them for both.
    arguments.insert(arguments.end(), extra.begin(), extra.end());
    const auto files = CorpusFiles();
    arguments.insert(arguments.end(), files.begin(), files.end());
    return RunGdfconv(arguments);
}

TEST(Corpus, CommittedFilesAreInStepWithTheGenerator) {
    for (const auto &picture : corpus::Pictures()) {
        const std::string bytes(picture.bytes.begin(), picture.bytes.end());
        // Compared inside EXPECT_TRUE because EXPECT_EQ would print both binary files in full when
        // they differ.
        EXPECT_TRUE(ReadFile(CorpusFile(picture.name)) == bytes)
            << picture.name << ".gdf differs from what the generator writes; run gdf_corpus_generate tests/corpus";
    }
}

TEST(Corpus, BundledSamplesAreCorpusPictures) {
    const auto samples = ListDir(std::string(ZARED_SOURCE_DIR) + "/samples");
    // Without this check an empty listing would skip the loop and the test would pass having
    // compared nothing.
    ASSERT_THAT(samples, Not(IsEmpty()));
    for (const auto &sample : samples) {
        // Other kinds of file in the samples folder have no counterpart in the corpus to be
        // compared with.
        if (!sample.ends_with(".gdf")) continue;
        EXPECT_EQ(ReadFile(std::string(ZARED_SOURCE_DIR) + "/samples/" + sample),
                  ReadFile(std::string(ZARED_CORPUS_DIR) + "/" + sample))
            << sample;
    }
}

TEST(Corpus, EveryPictureConvertsWithoutAReport) {
    TempDir dir;
    const auto run = ConvertCorpus("trace", dir.path());
    // One exit code covers the whole batch, so a nonzero one stops the test here with the
    // converter's own messages, before any trace is read.
    ASSERT_EQ(run.exitCode, 0) << run.err;
    for (const auto &picture : corpus::Pictures()) {
        const auto lines = Lines(ReadFile(dir / (picture.name + ".trace")));
        // This has to be an assertion that stops the test: lines.back() below is undefined on an
        // empty vector.
        ASSERT_THAT(lines, Not(IsEmpty())) << picture.name;
        EXPECT_EQ(lines.back(), "Result 0") << picture.name;
        EXPECT_THAT(lines, Contains("DlEndPicture")) << picture.name;
        // The space after the 3 keeps a status such as 30 from matching.
        for (const auto &line : lines) EXPECT_THAT(line, Not(HasSubstr("Status 3 "))) << picture.name;
    }
}

TEST(Corpus, EveryPictureReadsBackInEveryFormat) {
    TempDir dir;
    for (const std::string format : {"emf", "svg", "pdf", "png"}) {
        // Each format gets a folder of its own inside the temporary one, so a file found there
        // came from this pass of the loop.
        const std::string out = dir / format;
        const auto run = ConvertCorpus(format, out);
        ASSERT_EQ(run.exitCode, 0) << format << ": " << run.err;
        for (const auto &picture : corpus::Pictures()) {
            const std::string file = out + "/" + picture.name + "." + format;
            const std::string where = picture.name + "." + format;
            if (format == "emf") {
                // An EMF is checked twice: first its header against its records, then by a reader.
                // Both give an empty string when nothing is wrong, so a failure prints the reason.
                EXPECT_EQ(EmfHeaderProblems(ReadFile(file)), "") << where;
                EXPECT_EQ(EmfReadsBack(file), "") << where;
            } else if (format == "svg") {
                EXPECT_EQ(SvgReadsBack(file), "") << where;
            } else if (format == "pdf") {
                EXPECT_EQ(PdfReadsBack(file), "") << where;
            } else {
                const Png png = ReadPng(file);
                // Decoding is not enough for a PNG: a blank page is a valid image too, so ink is
                // asked for separately.
                EXPECT_TRUE(png.ok) << where;
                EXPECT_TRUE(png.hasInk) << where << " is blank";
            }
        }
    }
}

TEST(Batch, ConvertsInParallelReportsFailuresAndSummarises) {
    TempDir dir;
    const std::string missing = dir / "missing.gdf";
    const std::string notGdf = dir / "notes.gdf";
    WriteFile(notGdf, "plain text");
    const std::string out = dir / "out";
    // Both bad inputs come before the corpus files, so every picture converted below shows that a
    // failure does not end the batch.
    const auto run = ConvertCorpus("svg", out, {"-j", "3", missing, notGdf});
    EXPECT_EQ(run.exitCode, 1);
    const size_t pictures = corpus::Pictures().size();
    // Three jobs may finish in any order, so the lines are matched unordered, but there must be
    // exactly these three. With 10 pictures the summary would read "10 of 12 files converted, 2
    // failed".
    EXPECT_THAT(run.ErrLines(), testing::UnorderedElementsAre(
                                    "gdfconv: " + missing + ": cannot open the input: No such file or directory",
                                    "gdfconv: " + notGdf + ": not a GDF picture",
                                    "gdfconv: " + std::to_string(pictures) + " of " + std::to_string(pictures + 2) +
                                        " files converted, 2 failed"));
    EXPECT_THAT(run.err, Not(HasSubstr("\r"))) << "no progress bar when standard error is not a terminal";
    for (const auto &picture : corpus::Pictures()) EXPECT_TRUE(Exists(out + "/" + picture.name + ".svg"));
    EXPECT_FALSE(Exists(out + "/missing.svg"));
    EXPECT_FALSE(Exists(out + "/notes.svg"));
}

TEST(Batch, ShowsAProgressBarOnATerminal) {
    // script(1) gives the converter a terminal for its standard error.
    if (RunProgram("script", {"--version"}).exitCode != 0) GTEST_SKIP() << "script(1) is not installed";
    TempDir dir;
    // The whole command is one string because script(1) hands it to a shell. The / binds tighter
    // than +, so dir / "out" is joined into a path before the text around it is added.
    const std::string command = std::string(GDFCONV_PATH) + " -f trace --output-dir " + dir / "out" + " " +
                                CorpusFile("arcs") + " " + CorpusFile("text");
    // Here -q drops script's own messages, -e passes on the exit status of the command and -c
    // names the command; the typescript goes to /dev/null. What the converter writes to its
    // terminal arrives in run.out, not run.err.
    const auto run = RunProgram("script", {"-qec", command, "/dev/null"});
    // A failure without the converter's name in the output is taken as script(1) failing, and
    // skips the test. If the name is there, the converter ran, and the check of the exit code
    // below reports it.
    if (run.exitCode != 0 && run.out.find("gdfconv") == std::string::npos)
        GTEST_SKIP() << "script(1) cannot open a terminal here: " << run.err;
    EXPECT_EQ(run.exitCode, 0);
    // One file of two done is 50%.
    EXPECT_THAT(run.out, HasSubstr("] 50% 1/2 0:00 left"));
    EXPECT_THAT(run.out, HasSubstr("] 100% 2/2"));
    // Either file may be the one named while none is finished, so both are accepted.
    EXPECT_THAT(run.out, testing::ContainsRegex("0/2 (arcs|text)\\.gdf"));
    // The carriage return and the erase-line sequence wipe the bar, so that the summary takes its
    // place instead of following it on the same line.
    EXPECT_THAT(run.out, HasSubstr("\r\033[Kgdfconv: 2 of 2 files converted, 0 failed"));
}

TEST(Batch, TwoInputsWithTheSameNameDoNotShareAnOutput) {
    TempDir dir;
    ASSERT_EQ(::mkdir((dir / "a").c_str(), 0777), 0);
    ASSERT_EQ(::mkdir((dir / "b").c_str(), 0777), 0);
    const std::string picture = ReadFile(CorpusFile("markers"));
    // Both inputs would become out/x.trace, since only the base name goes into the output folder.
    WriteFile(dir / "a/x.gdf", picture);
    WriteFile(dir / "b/x.gdf", picture);
    const auto run = RunGdfconv({"-f", "trace", "--output-dir", dir / "out", dir / "a/x.gdf", dir / "b/x.gdf"});
    EXPECT_EQ(run.exitCode, 1);
    // The input given second is the one refused. Contains leaves room for the other lines of the
    // report, such as the summary.
    EXPECT_THAT(run.ErrLines(), Contains(testing::AllOf(testing::StartsWith("gdfconv: " + dir / "b/x.gdf"),
                                                        HasSubstr("already written for"))));
    EXPECT_THAT(ListDir(dir / "out"), ElementsAre("x.trace"));
}

TEST(Sizes, PngSizeFollowsWidthHeightAndDpi) {
    // Expected sizes follow from a page 5 inches wide at 96 dpi: 5 x 96 = 480, and 480 x 700 /
    // 1000 = 336. A width of 72pt is one inch, so 96 pixels, and its height 67.2 becomes 67. Zoom
    // scales only the side not given: with -z 3 -w 600 the height is 3 x 336 = 1008, unless the
    // aspect ratio is kept, which gives 420.
    struct Case {
        std::vector<std::string> options;
        int width, height;
    };
    // The showcase window is 1000 x 700.
    const std::vector<Case> cases = {
        {{}, 480, 336},
        {{"-w", "200"}, 200, 140},
        {{"--height", "70"}, 100, 70},
        {{"-d", "192"}, 960, 672},
        {{"-w", "300", "-h", "300"}, 300, 300},
        {{"-w", "300", "-h", "300", "-a"}, 300, 210},
        {{"-w", "5in"}, 480, 336},
        {{"-w", "2.54cm", "-d", "100"}, 100, 70},
        {{"--width=72pt"}, 96, 67},
        {{"-z", "2"}, 960, 672},
        {{"-z", "3", "-w", "600"}, 600, 1008},
        {{"-z", "3", "-w", "600", "--keep-aspect-ratio"}, 600, 420},
    };
    TempDir dir;
    for (const auto &c : cases) {
        // A copy, so that a failure prints the options of the case without the two file names.
        auto arguments = c.options;
        arguments.push_back(CorpusFile("showcase"));
        arguments.push_back(dir / "out.png");
        // Every case writes the same out.png. Stopping at a failed run keeps the image of the case
        // before from being measured in its place.
        ASSERT_EQ(RunGdfconv(arguments).exitCode, 0);
        const Png png = ReadPng(dir / "out.png");
        EXPECT_EQ(png.width, c.width) << ::testing::PrintToString(c.options);
        EXPECT_EQ(png.height, c.height) << ::testing::PrintToString(c.options);
    }
}

TEST(Sizes, BackgroundGivesThePageColour) {
    TempDir dir;
    // Corners are 0xAARRGGBB with the colour already multiplied by alpha. "#0f08" is full green at
    // alpha 0x88, so its green is 0x88 as well; blue at 0.5 gives 0x80 in both places.
    const struct {
        std::string colour;
        uint32_t corner;
    } cases[] = {{"", 0xFFFFFFFF},           {"black", 0xFF000000},          {"#336699", 0xFF336699},
                 {"orange", 0xFFFFA500},     {"RebeccaPurple", 0xFF663399},  {"rgb(10, 20, 30)", 0xFF0A141E},
                 {"rgb(100%,0%,0%)", 0xFFFF0000}, {"#0f08", 0x88008800},     {"transparent", 0x00000000},
                 {"none", 0x00000000},       {"rgba(0, 0, 255, 0.5)", 0x80000080}};
    for (const auto &c : cases) {
        std::vector<std::string> arguments{CorpusFile("arcs"), dir / "out.png"};
        // An empty colour stands for no -b at all, which tests the default page, opaque white.
        if (!c.colour.empty()) arguments.insert(arguments.begin(), {"-b", c.colour});
        ASSERT_EQ(RunGdfconv(arguments).exitCode, 0);
        EXPECT_EQ(ReadPng(dir / "out.png").corner, c.corner) << c.colour;
    }
}

}  // namespace
}  // namespace gdfconv_test
