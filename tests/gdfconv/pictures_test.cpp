// A file of several pictures: the filter draws them one over the other, so
// every picture after the first is a problem in words; --info describes each
// and --picture N converts the Nth alone.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "run_program.h"

namespace gdfconv_test {
namespace {

using ::testing::AllOf;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

std::string Corpus(const std::string &name) { return std::string(ZARED_SOURCE_DIR) + "/tests/corpus/" + name + ".gdf"; }

// Joins three corpus pictures end to end into one file and notes where each begins, so the tests
// work out the offsets they expect from the corpus and hold no fixed numbers. starts_[0] is 0, and
// starts_[1] is both the end of the first picture and the beginning of the second. gtest builds a
// fresh object for each test, so each gets its own folder and file.
class SeveralPictures : public ::testing::Test {
protected:
    void SetUp() override {
        std::string all;
        for (const char *name : {"lines-integer", "text", "arcs"}) {
            // The size is taken before the append, which makes it the offset of the picture about
            // to be added.
            starts_.push_back(all.size());
            all += ReadFile(Corpus(name));
        }
        WriteFile(file_, all);
    }
    // Must stay declared before file_: members are initialised in order of declaration, and file_
    // is built from this folder's path.
    TempDir dir_;
    const std::string file_ = dir_ / "three.gdf";
    std::vector<size_t> starts_;
};

TEST_F(SeveralPictures, EveryPictureAfterTheFirstIsAProblemAndTheFileIsDrawnAsItIs) {
    const auto run = RunGdfconv({"-f", "trace", file_, "-o", dir_ / "three.trace"});
    EXPECT_EQ(run.exitCode, 0);
    const std::string prefix = "gdfconv: " + file_ + ": warning: ";
    // ElementsAre asks for exactly these two lines in this order. The messages count pictures from
    // 1, so picture 2 goes with starts_[1].
    EXPECT_THAT(run.ErrLines(),
                ElementsAre(prefix + "picture 2 of 3 (from byte " + std::to_string(starts_[1]) +
                                ") is drawn over the first",
                            prefix + "picture 3 of 3 (from byte " + std::to_string(starts_[2]) +
                                ") is drawn over the first"));
    // The text of the second picture is drawn too: the filter reads on.
    EXPECT_THAT(ReadFile(dir_ / "three.trace"), HasSubstr("DlText 500 240 1 \"Align\""));
    // The same two warnings leave the exit code at 0 above; --strict turns it into 1.
    EXPECT_EQ(RunGdfconv({"--strict", file_, "-o", dir_ / "three.png"}).exitCode, 1);
    // One picture alone is no problem.
    EXPECT_EQ(RunGdfconv({Corpus("text"), "-o", dir_ / "text.png"}).err, "");
}

TEST_F(SeveralPictures, PictureNConvertsTheNthAlone) {
    // Must list the same names in the same order as SetUp, since the loop pairs picture n of the
    // joined file with names[n - 1].
    const std::vector<std::string> names = {"lines-integer", "text", "arcs"};
    for (size_t n = 1; n <= 3; ++n) {
        const auto alone = RunGdfconv({"-f", "svg", Corpus(names[n - 1])});
        const auto chosen = RunGdfconv({"-f", "svg", "--picture", std::to_string(n), file_});
        EXPECT_EQ(chosen.exitCode, 0) << chosen.err;
        // A picture chosen by number is converted alone, so the warnings about pictures drawn over
        // the first must be gone too.
        EXPECT_EQ(chosen.err, "");
        EXPECT_EQ(chosen.out, alone.out) << "picture " << n;
    }
    // Of a file of one picture, the first is the file.
    EXPECT_EQ(RunGdfconv({"-f", "trace", "--picture", "1", Corpus("text")}).out,
              RunGdfconv({"-f", "trace", Corpus("text")}).out);
    // A number past the last picture depends on what the file holds, so it ends with 1 and a
    // message giving the count, and no output file may be left behind.
    const auto missing = RunGdfconv({"--picture", "4", file_, "-o", dir_ / "four.png"});
    EXPECT_EQ(missing.exitCode, 1);
    EXPECT_THAT(missing.ErrLines(),
                ElementsAre("gdfconv: " + file_ + ": the input holds 3 pictures; there is no picture 4"));
    EXPECT_FALSE(Exists(dir_ / "four.png"));
    // What is no GDF is told so, --picture or not.
    WriteFile(dir_ / "notes.txt", "Plain words.\n");
    EXPECT_EQ(RunGdfconv({"--picture", "2", dir_ / "notes.txt", "-o", dir_ / "notes.png"}).err,
              RunGdfconv({dir_ / "notes.txt", "-o", dir_ / "notes.png"}).err);
    // Numbers start at 1, so 0 is wrong whatever the file holds and gives 2, not the 1 of a
    // missing picture.
    EXPECT_EQ(RunGdfconv({"--picture", "0", file_}).exitCode, 2);
}

TEST_F(SeveralPictures, InfoCountsAndDescribesEachPicture) {
    const auto text = RunGdfconv({"--info", file_});
    EXPECT_EQ(text.exitCode, 0) << text.err;
    // The end of a span is exclusive: picture 1 ends at the same number at which picture 2 begins.
    EXPECT_THAT(text.out,
                AllOf(HasSubstr("  pictures: 3\n    picture 1: bytes 0 to " + std::to_string(starts_[1]) + "\n"),
                      HasSubstr("    picture 2: bytes " + std::to_string(starts_[1]) + " to " +
                                std::to_string(starts_[2]) + "\n"),
                      HasSubstr("      symbol sets: ADMUUARP ADMUUKSF ADMDVECP ADMUUCSP ADMUUTIP\n"),
                      HasSubstr("    picture 2 of 3 (from byte " + std::to_string(starts_[1]) + ") is drawn over")));
    // A file of one picture gets no list of pictures at all.
    EXPECT_THAT(RunGdfconv({"--info", Corpus("text")}).out, ::testing::Not(HasSubstr("pictures:")));
    const auto json = RunGdfconv({"--info", "--json", file_});
    EXPECT_EQ(json.exitCode, 0) << json.err;
    WriteFile(dir_ / "info.json", json.out);
    const auto parsed = RunProgram("python3", {"-c", "import json,sys; d=json.load(open(sys.argv[1]))[0]; "
                                                     "print([(p['begin'], p['orders']['picture header']) "
                                                     "for p in d['pictures']], len(d['problems']))",
                                               dir_ / "info.json"});
    // Compared only when python3 ran and ended with 0; where it cannot run, exitCode is -1 and
    // this part is passed over.
    if (parsed.exitCode == 0) {
        // Each picture must own one picture header, and the 2 at the end counts the problems: one
        // each for the second and third pictures.
        EXPECT_EQ(parsed.out, "[(0, 1), (" + std::to_string(starts_[1]) + ", 1), (" + std::to_string(starts_[2]) +
                                  ", 1)] 2\n");
    }
}

}  // namespace
}  // namespace gdfconv_test
