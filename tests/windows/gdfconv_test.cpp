// gdfconv.exe, the converter of the Windows build: its trace of each corpus
// picture is the golden trace, and its EMF output is the metafile a host of
// ImportGR receives.
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <string>
#include <vector>

#include "host.h"

namespace {

// Runs gdfconv.exe (beside this program) with `arguments`; its exit status,
// or -1 when it could not be started.
int RunGdfconv(const std::string &arguments) {
    std::string command = "\"" + wh::ProgramFolder() + "gdfconv.exe\" " + arguments;
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    if (!CreateProcessA(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process))
        return -1;
    WaitForSingleObject(process.hProcess, 120000);
    DWORD status = DWORD(-1);
    GetExitCodeProcess(process.hProcess, &status);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return int(status);
}

std::string Quoted(const std::string &path) { return "\"" + path + "\""; }

class GdfconvTest : public ::testing::TestWithParam<std::string> {};

TEST_P(GdfconvTest, WritesTheGoldenTraceAndTheMetafileOfImportGR) {
    const std::string gdf = wh::CorpusFolder() + GetParam() + ".gdf";
    wh::TempFolder out;
    ASSERT_EQ(RunGdfconv("-f trace " + Quoted(gdf) + " -o " + Quoted(out.Path() + "picture.trace")), 0);
    EXPECT_EQ(wh::ReadLines(out.Path() + "picture.trace"), wh::ReadLines(wh::CorpusFolder() + GetParam() + ".trace"));
    // Written as bytes: no line ends turned into CR LF.
    const std::vector<uint8_t> trace = wh::ReadBytes(out.Path() + "picture.trace");
    EXPECT_EQ(std::count(trace.begin(), trace.end(), uint8_t('\r')), 0);

    ASSERT_EQ(RunGdfconv(Quoted(gdf) + " " + Quoted(out.Path() + "picture.emf")), 0);
    HostFileRecord record = wh::FileRecord(gdf);
    wh::OwnedPicture host;
    ASSERT_EQ(wh::Filter::Get().Exports().ImportGR(0, &record, &host.picture, nullptr), 0);
    EXPECT_EQ(wh::ReadBytes(out.Path() + "picture.emf"), wh::MetafileBytes(host.picture.metafile));
}

TEST(GdfconvCommandTest, RefusesTheFormatsThatNeedTheRenderLibrary) {
    wh::TempFolder out;
    const std::string gdf = wh::CorpusFolder() + "text.gdf";
    EXPECT_EQ(RunGdfconv("-q -f png " + Quoted(gdf) + " -o " + Quoted(out.Path() + "text.png")), 2);
    EXPECT_EQ(wh::FilesIn(out.Path()), std::vector<std::string>());
    EXPECT_EQ(RunGdfconv("-q " + Quoted(out.Path() + "missing.gdf") + " " + Quoted(out.Path() + "x.emf")), 1);
}

std::string CaseName(const ::testing::TestParamInfo<std::string> &info) {
    std::string name = info.param;
    for (char &c : name) {
        if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
    }
    return name;
}

INSTANTIATE_TEST_SUITE_P(Corpus, GdfconvTest, ::testing::ValuesIn(wh::CorpusPictures()), CaseName);

}  // namespace
