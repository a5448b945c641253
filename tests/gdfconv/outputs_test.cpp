// Outputs never destroy what is not theirs: regular files replaced
// atomically with their permissions, links followed, devices and FIFOs
// written in place, temporaries gone after a signal.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <ctime>

#include "emf_header.h"
#include "run_program.h"
#include "support/gdf_writer.h"

namespace gdfconv_test {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::StartsWith;

std::string Sample() { return std::string(ZARED_SOURCE_DIR) + "/samples/showcase.gdf"; }

mode_t ModeOf(const std::string &path) {
    struct stat info {};
    return ::lstat(path.c_str(), &info) == 0 ? info.st_mode : 0;
}

TEST(Outputs, DevicesAndStandardStreamsAreWrittenInPlace) {
    for (const std::string device : {"/dev/null", "/dev/stdout"}) {
        const mode_t before = ModeOf(device);
        const auto run = RunGdfconv({"-f", "svg", Sample(), "-o", device});
        EXPECT_EQ(run.exitCode, 0) << device << ": " << run.err;
        EXPECT_EQ(ModeOf(device), before) << device;
        if (device == "/dev/stdout") {
            EXPECT_THAT(run.out, StartsWith("<?xml"));
        }
    }
}

// The metafile is written as it is made and its header last: into a file by
// seeking back, onto a pipe or a file opened to append (where a write cannot
// go back) by way of a temporary file. All of them carry the same bytes.
TEST(Outputs, ALargeMetafileIsTheSameInAFileOnAPipeAndAppended) {
    TempDir dir;
    const zt::GdfWriter gdf = zt::ShadedBars(40);
    const std::string input = dir / "bars.gdf";
    ASSERT_TRUE(gdf.Save(input));
    const auto toFile = RunGdfconv({"-f", "emf", input, "-o", dir / "bars.emf"});
    ASSERT_EQ(toFile.exitCode, 0) << toFile.err;
    const std::string file = ReadFile(dir / "bars.emf");
    ASSERT_GT(file.size(), size_t(512) << 10);  // handed on in pieces of 256 kB
    EXPECT_EQ(EmfHeaderProblems(file), "");
    const auto toPipe = RunGdfconv({"-f", "emf", input, "-o", "-"});
    EXPECT_EQ(toPipe.exitCode, 0) << toPipe.err;
    EXPECT_TRUE(toPipe.out == file);
    WriteFile(dir / "appended.emf", "kept");
    const auto appended = RunProgram("sh", {"-c", std::string("\"$0\" -f emf \"$1\" -o - >> \"$2\""), GDFCONV_PATH,
                                            input, dir / "appended.emf"});
    EXPECT_EQ(appended.exitCode, 0) << appended.err;
    EXPECT_TRUE(ReadFile(dir / "appended.emf") == "kept" + file);
}

TEST(Outputs, AFifoIsWrittenAndItsReaderGetsThePicture) {
    TempDir dir;
    const std::string fifo = dir / "pipe.png";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const auto run = RunProgram("sh", {"-c", "cat \"$1\" > \"$2\" & \"$0\" \"$3\" -o \"$1\"; rc=$?; wait; exit $rc",
                                       GDFCONV_PATH, fifo, dir / "got.png", Sample()});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_TRUE(S_ISFIFO(ModeOf(fifo)));
    EXPECT_THAT(ReadFile(dir / "got.png"), StartsWith("\x89PNG"));
}

TEST(Outputs, ALinkIsFollowedAndAnExistingFileKeepsItsPermissions) {
    TempDir dir;
    const std::string target = dir / "target.png", link = dir / "link.png";
    WriteFile(target, "old");
    ASSERT_EQ(::chmod(target.c_str(), 0640), 0);
    ASSERT_EQ(::symlink("target.png", link.c_str()), 0);
    const auto run = RunGdfconv({Sample(), link});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_TRUE(S_ISLNK(ModeOf(link)));
    EXPECT_EQ(ModeOf(target) & 07777, 0640u);
    EXPECT_THAT(ReadFile(target), StartsWith("\x89PNG"));
    // A link to a file not there yet creates the file, and the link stays.
    const std::string dangling = dir / "new.svg";
    ASSERT_EQ(::symlink("made.svg", dangling.c_str()), 0);
    EXPECT_EQ(RunGdfconv({Sample(), dangling}).exitCode, 0);
    EXPECT_TRUE(S_ISLNK(ModeOf(dangling)));
    EXPECT_THAT(ReadFile(dir / "made.svg"), StartsWith("<?xml"));
    EXPECT_THAT(ListDir(dir.path()), ElementsAre("link.png", "made.svg", "new.svg", "target.png"));
}

// The uid and gid of "nobody", for the tests that need another user.
constexpr uid_t kNobody = 65534;
constexpr gid_t kNogroup = 65534;

// Links go where the system's rule for shared folders lets them, and no
// new file appears where another user's link points. Needs root, to plant
// links of another user and to run gdfconv as one.
TEST(Outputs, ALinkOfAnotherUserIsFollowedOnlyWhereTheSystemWould) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root, to make links of another user";
    TempDir dir;
    ASSERT_EQ(::chmod(dir.path().c_str(), 0755), 0);
    const std::string shared = dir / "shared", theirs = dir / "theirs", victim = dir / "victim";
    ASSERT_EQ(::mkdir(shared.c_str(), 0777), 0);
    ASSERT_EQ(::chmod(shared.c_str(), 01777), 0); // as /tmp is
    ASSERT_EQ(::mkdir(theirs.c_str(), 0755), 0);
    ASSERT_EQ(::chown(theirs.c_str(), kNobody, kNogroup), 0);
    WriteFile(victim, "secret");
    ASSERT_EQ(::chmod(victim.c_str(), 0600), 0);
    const auto plant = [](const std::string &target, const std::string &link, uid_t owner) {
        ASSERT_EQ(::symlink(target.c_str(), link.c_str()), 0);
        ASSERT_EQ(::lchown(link.c_str(), owner, kNogroup), 0);
    };
    // Another user's link in the shared folder: not followed, the file it names untouched.
    plant(victim, shared + "/planted.svg", kNobody);
    const auto planted = RunGdfconv({"-f", "svg", Sample(), "-o", shared + "/planted.svg"});
    EXPECT_EQ(planted.exitCode, 1);
    EXPECT_THAT(planted.err, HasSubstr("will not follow the link " + shared + "/planted.svg"));
    EXPECT_EQ(ReadFile(victim), "secret");
    // Another user's link to nothing, in a folder of theirs: no file of ours appears where it points.
    plant(dir / "chosen.svg", theirs + "/dangling.svg", kNobody);
    const auto dangling = RunGdfconv({"-f", "svg", Sample(), "-o", theirs + "/dangling.svg"});
    EXPECT_EQ(dangling.exitCode, 1);
    EXPECT_THAT(dangling.err, HasSubstr("will not make " + dir / "chosen.svg"));
    EXPECT_FALSE(Exists(dir / "chosen.svg"));
    // As an ordinary user: the folder owner's link is followed, a stranger's is not.
    WriteFile(theirs + "/kept.svg", "old");
    ASSERT_EQ(::chown((theirs + "/kept.svg").c_str(), kNobody, kNogroup), 0);
    plant(theirs + "/kept.svg", shared + "/owners.svg", 0);
    plant(theirs + "/kept.svg", shared + "/strangers.svg", 4321);
    const auto asNobody = [&](const std::string &output) {
        return RunProgram("setpriv", {"--reuid=65534", "--regid=65534", "--clear-groups", GDFCONV_PATH, "-f", "svg",
                                      Sample(), "-o", output});
    };
    const auto owners = asNobody(shared + "/owners.svg");
    EXPECT_EQ(owners.exitCode, 0) << owners.err;
    EXPECT_THAT(ReadFile(theirs + "/kept.svg"), StartsWith("<?xml"));
    WriteFile(theirs + "/kept.svg", "old");
    const auto strangers = asNobody(shared + "/strangers.svg");
    EXPECT_EQ(strangers.exitCode, 1);
    EXPECT_THAT(strangers.err, HasSubstr("will not follow the link"));
    EXPECT_EQ(ReadFile(theirs + "/kept.svg"), "old");
}

// What a run killed outright left (its private folder, a hidden output) is
// removed by the next run that writes there, when it is the user's own, old
// and held by no running conversion; the rest stays.
TEST(Outputs, ARunRemovesWhatAKilledRunLeft) {
    TempDir dir;
    const std::string tmp = dir / "tmp", out = dir / "out";
    ASSERT_EQ(::mkdir(tmp.c_str(), 0700), 0);
    ASSERT_EQ(::mkdir(out.c_str(), 0700), 0);
    const auto old = [](const std::string &path) {
        const timespec times[2] = {{::time(nullptr) - 3600, 0}, {::time(nullptr) - 3600, 0}};
        ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW), 0);
    };
    // Left by a killed run: its private folder with a spooled input and a long name's folder.
    ASSERT_EQ(::mkdir((tmp + "/gdfconv-Killed").c_str(), 0700), 0);
    ASSERT_EQ(::mkdir((tmp + "/gdfconv-Killed/gdfconv-Inner1").c_str(), 0700), 0);
    WriteFile(tmp + "/gdfconv-Killed/gdfconv-input-Spool1", "spooled");
    ASSERT_EQ(::symlink("/", (tmp + "/gdfconv-Killed/gdfconv-Inner1/input.gdf").c_str()), 0);
    old(tmp + "/gdfconv-Killed");
    WriteFile(out + "/.gdfconv-Killed", "half an output");
    old(out + "/.gdfconv-Killed");
    // Not to be touched: made just now, held by a run, not of the pattern, a link.
    ASSERT_EQ(::mkdir((tmp + "/gdfconv-Recent").c_str(), 0700), 0);
    ASSERT_EQ(::mkdir((tmp + "/gdfconv-Held12").c_str(), 0700), 0);
    old(tmp + "/gdfconv-Held12");
    WriteFile(out + "/.gdfconv-Held12", "being written");
    old(out + "/.gdfconv-Held12");
    WriteFile(out + "/.gdfconv-other-name", "not ours");
    old(out + "/.gdfconv-other-name");
    ASSERT_EQ(::symlink("/etc/hostname", (out + "/.gdfconv-Linked").c_str()), 0);
    old(out + "/.gdfconv-Linked");
    const auto run = RunProgram(
        "sh", {"-c",
               "flock -x \"$1/gdfconv-Held12\" flock -x \"$2/.gdfconv-Held12\" sh -c 'touch \"$0\"; sleep 3' "
               "\"$4/held\" & while [ ! -e \"$4/held\" ]; do sleep 0.05; done; "
               "TMPDIR=\"$1\" \"$0\" -f svg --output-dir \"$2\" \"$3\"; rc=$?; kill $! 2>/dev/null; wait; exit $rc",
               GDFCONV_PATH, tmp, out, Sample(), dir.path()});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_THAT(ListDir(tmp), ElementsAre("gdfconv-Held12", "gdfconv-Recent"));
    EXPECT_THAT(ListDir(out), ElementsAre(".gdfconv-Held12", ".gdfconv-Linked", ".gdfconv-other-name", "showcase.svg"));
}

TEST(Outputs, NewOutputsOfABatchTakeTheCreationMaskAndLeaveNothingElse) {
    TempDir dir;
    ASSERT_EQ(::mkdir((dir / "in").c_str(), 0700), 0);
    std::vector<std::string> names;
    for (int i = 0; i < 24; ++i) {
        names.push_back(std::string("p") + std::to_string(i));
        WriteFile(dir / ("in/" + names.back() + ".gdf"), ReadFile(Sample()));
    }
    // Made once, then made again over what the first run wrote.
    for (const char *run : {"new", "replaced"}) {
        const auto result = RunProgram("sh", {"-c", "umask 027; exec \"$0\" -q -f svg -j 8 --output-dir \"$1\" \"$2\"/*.gdf",
                                              GDFCONV_PATH, dir / "out", dir / "in"});
        ASSERT_EQ(result.exitCode, 0) << run << ": " << result.err;
        std::vector<std::string> expected;
        for (const auto &name : names) expected.push_back(name + ".svg");
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(ListDir(dir / "out"), expected) << run;
        for (const auto &name : expected) {
            EXPECT_EQ(ModeOf(dir / ("out/" + name)) & 07777, 0640u) << run << ": " << name;
            EXPECT_THAT(ReadFile(dir / ("out/" + name)), StartsWith("<?xml")) << run << ": " << name;
        }
    }
}

// A batch reads its folder once: what is there already (a link, a file) is
// still followed or replaced as a single output would be.
TEST(Outputs, ABatchFollowsWhatIsInItsFolderAlready) {
    TempDir dir;
    ASSERT_EQ(::mkdir((dir / "out").c_str(), 0755), 0);
    for (const char *name : {"a", "b", "c"}) WriteFile(dir / (std::string(name) + ".gdf"), ReadFile(Sample()));
    ASSERT_EQ(::symlink("../made.svg", (dir / "out/a.svg").c_str()), 0);
    WriteFile(dir / "out/b.svg", "old");
    const auto run = RunGdfconv({"-q", "-f", "svg", "-j", "2", "--output-dir", dir / "out", dir / "a.gdf",
                                 dir / "b.gdf", dir / "c.gdf"});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_TRUE(S_ISLNK(ModeOf(dir / "out/a.svg")));
    EXPECT_THAT(ReadFile(dir / "made.svg"), StartsWith("<?xml"));
    EXPECT_THAT(ReadFile(dir / "out/b.svg"), StartsWith("<?xml"));
    EXPECT_THAT(ListDir(dir / "out"), ElementsAre("a.svg", "b.svg", "c.svg"));
}

TEST(Outputs, TheInputThroughALinkIsLeftAlone) {
    TempDir dir;
    const std::string input = dir / "in.png", link = dir / "out.png";
    WriteFile(input, ReadFile(Sample()));
    ASSERT_EQ(::symlink(input.c_str(), link.c_str()), 0);
    const auto run = RunGdfconv({input, link});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_THAT(run.err, HasSubstr("is the input itself"));
    EXPECT_EQ(ReadFile(input), ReadFile(Sample()));
}

TEST(Outputs, ANameOfTheLongestLengthStillWorks) {
    TempDir dir;
    const std::string name = std::string(251, 'n') + ".svg"; // 255 characters, the most a name may have
    const auto run = RunGdfconv({Sample(), dir / name});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_THAT(ListDir(dir.path()), ElementsAre(name));
}

TEST(Outputs, ASignalRemovesEverythingTemporary) {
    TempDir dir;
    ASSERT_EQ(::mkdir((dir / "tmp").c_str(), 0700), 0);
    ASSERT_EQ(::mkfifo((dir / "feed").c_str(), 0600), 0);
    for (const std::string signal : {"INT", "TERM", "HUP"}) {
        // Standard input is being spooled (a writer that never ends) when the signal comes.
        const auto run = RunProgram(
            "sh", {"-c",
                   // A shell starts background jobs with SIGINT ignored; env gives it back.
                   "(head -c 100000 \"$3\"; sleep 30) > \"$1/feed\" & feeder=$!; "
                   "TMPDIR=\"$1/tmp\" env --default-signal=INT \"$0\" -o \"$1/out.png\" - < \"$1/feed\" & pid=$!; "
                   "sleep 0.5; ls \"$1/tmp\" | wc -l; kill -$2 $pid; wait $pid; echo \"status $?\"; kill $feeder",
                   GDFCONV_PATH, dir.path(), signal, Sample()});
        EXPECT_THAT(run.out, StartsWith("1\n")) << signal; // the spooled copy, while it ran
        EXPECT_THAT(run.out, ::testing::ContainsRegex("status (129|130|143)")) << signal; // ended by the signal
        EXPECT_THAT(ListDir(dir / "tmp"), ElementsAre()) << signal;
        EXPECT_THAT(ListDir(dir.path()), ElementsAre("feed", "tmp")) << signal;
        ::unlink((dir / "out.png").c_str());
    }
}

}  // namespace
}  // namespace gdfconv_test
