// gdfconv on containers off the host: records with descriptor words, and
// TSO TRANSMIT files of a data set or of a library of members.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "corpus/pictures.h"
#include "gdfconv/run_program.h"
#include "support/container_writer.h"

namespace gdfconv_test {
namespace {

// Wraps pictures of the corpus as record streams and as TRANSMIT libraries, runs gdfconv on them
// and compares the result with that of the bare picture. The library tests share the three members
// built here: LINES with an alias, SECOND, and TEXTONLY, whose repeated byte is no picture and has
// to be skipped. A change to them also changes the stored file that the viewer's test uses, which
// the first test compares byte for byte.
std::vector<zt::Member> Library() {
    const std::vector<corpus::Picture> pictures = corpus::Pictures();
    return {{"LINES", {"ALIAS1"}, pictures[0].bytes}, {"SECOND", {}, pictures[1].bytes},
            {"TEXTONLY", {}, zt::ByteString(120, 0xC1)}};
}

// Gives only true or false, so the checks add the searched text to their failure message
// themselves.
bool Contains(const std::string &text, const std::string &part) { return text.find(part) != std::string::npos; }

// The viewer page's test drops tests/web/library.xmi, this library as the
// writer packs it; ZARED_WRITE_WEB_FIXTURE=1 writes it again after a change.
TEST(GdfconvContainers, TheViewerTestsLibraryIsTheWritersOwn) {
    const std::filesystem::path fixture = std::filesystem::path(ZARED_SOURCE_DIR) / "tests/web/library.xmi";
    const zt::ByteString library = zt::XmitLibrary(Library());
    // Any value of the variable counts, even an empty one. The file is written into the source
    // tree before the comparison, which then reads what was just written.
    if (std::getenv("ZARED_WRITE_WEB_FIXTURE") != nullptr) WriteFile(fixture, library);
    // Comparing inside EXPECT_TRUE keeps a failure from printing two whole libraries as bytes.
    EXPECT_TRUE(zt::ReadBytes(fixture) == library) << fixture << " is not the writer's library; write it again";
}

TEST(GdfconvContainers, ARecordStreamConvertsAsItsPictureAndInfoNamesIt) {
    TempDir dir;
    const zt::ByteString picture = corpus::Pictures()[0].bytes;
    WriteFile(dir / "plain.gdf", picture);
    WriteFile(dir / "vb.dat", zt::WithDescriptorWords(picture, 100, true));
    const ProgramResult plain = RunGdfconv({dir / "plain.gdf", "--format", "trace"});
    const ProgramResult wrapped = RunGdfconv({dir / "vb.dat", "--format", "trace"});
    ASSERT_EQ(wrapped.exitCode, 0) << wrapped.err;
    // Equal traces show that the descriptor words were taken out and the picture's bytes joined
    // again without loss.
    EXPECT_EQ(wrapped.out, plain.out);
    const ProgramResult info = RunGdfconv({"--info", dir / "vb.dat"});
    EXPECT_TRUE(Contains(info.out, "container: records with descriptor words, RECFM VB")) << info.out;

    zt::ByteString broken = zt::WithDescriptorWords(picture, 100, true);
    // The last record now ends before its stated length. Damage to the container is an error with
    // a byte position and no output, while a picture cut short inside is only a warning.
    broken.resize(broken.size() - 5);
    WriteFile(dir / "broken.dat", broken);
    const ProgramResult failed = RunGdfconv({dir / "broken.dat", "-o", dir / "out.svg"});
    EXPECT_EQ(failed.exitCode, 1);
    EXPECT_TRUE(Contains(failed.err, "at byte")) << failed.err;
    EXPECT_FALSE(Exists(dir / "out.svg"));
}

TEST(GdfconvContainers, ALibraryConvertsEveryMemberIntoTheFolder) {
    TempDir dir;
    WriteFile(dir / "LIB.XMI", zt::XmitLibrary(Library()));
    // The test does not make the folder "out", so the converter has to create it.
    const ProgramResult result = RunGdfconv({dir / "LIB.XMI", "--output-dir", dir / "out", "--format", "svg"});
    EXPECT_EQ(result.exitCode, 0) << result.err;
    // The parentheses keep the macro from taking the commas inside the braces as separators of its
    // arguments.
    EXPECT_EQ(ListDir(dir / "out"), (std::vector<std::string>{"LINES.svg", "SECOND.svg"}));
    EXPECT_TRUE(Contains(result.err, "member TEXTONLY is not a GDF picture; skipped")) << result.err;

    const ProgramResult info = RunGdfconv({"--info", dir / "LIB.XMI"});
    EXPECT_EQ(info.exitCode, 0) << info.err;
    EXPECT_TRUE(Contains(info.out, "member: LINES")) << info.out;
    EXPECT_TRUE(Contains(info.out, "member: SECOND")) << info.out;

    // One member by its name or an alias; the trace is that of the picture's bytes.
    const zt::ByteString second = Library()[1].bytes;
    std::string padded(second.begin(), second.end());
    // Rounds the size up to a multiple of 80 and fills with zeros: 81 bytes become 160, and 80
    // stay 80. The member's trace has to match that of the picture padded in this way.
    padded.resize((padded.size() + 79) / 80 * 80, '\0');
    WriteFile(dir / "padded.gdf", padded);
    // The name is given in small letters and still has to find SECOND.
    const ProgramResult one = RunGdfconv({dir / "LIB.XMI", "--member", "second", "--format", "trace"});
    EXPECT_EQ(one.out, RunGdfconv({dir / "padded.gdf", "--format", "trace"}).out);
    const ProgramResult alias = RunGdfconv({dir / "LIB.XMI", "--member", "ALIAS1", "-o", dir / "x.svg"});
    EXPECT_EQ(alias.exitCode, 0) << alias.err;
    const ProgramResult missing = RunGdfconv({dir / "LIB.XMI", "--member", "NONE", "-o", dir / "y.svg"});
    EXPECT_EQ(missing.exitCode, 1);
    EXPECT_TRUE(Contains(missing.err, "no member NONE")) << missing.err;
    WriteFile(dir / "plain.gdf", second);
    // The input is that member's own picture, but outside a library --member is refused whatever
    // name it gives.
    const ProgramResult plain = RunGdfconv({dir / "plain.gdf", "--member", "SECOND", "-o", dir / "z.svg"});
    EXPECT_EQ(plain.exitCode, 1);
    EXPECT_TRUE(Contains(plain.err, "the input is no library")) << plain.err;
}

TEST(GdfconvContainers, ADamagedLibraryIsAnErrorWithTheMembersRead) {
    TempDir dir;
    zt::ByteString xmit = zt::XmitLibrary(Library());
    const std::vector<size_t> controls = zt::ControlRecordOffsets(xmit);
    // Cutting at the start of the last control record leaves the data of the members whole, so the
    // error can still name all three as read, TEXTONLY included.
    xmit.resize(controls.back());  // no INMR06
    WriteFile(dir / "CUT.XMI", xmit);
    const ProgramResult result = RunGdfconv({dir / "CUT.XMI", "--output-dir", dir / "out"});
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_TRUE(Contains(result.err, "INMR06")) << result.err;
    EXPECT_TRUE(Contains(result.err, "members read: LINES, SECOND, TEXTONLY")) << result.err;
}

}  // namespace
}  // namespace gdfconv_test
