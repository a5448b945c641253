// gdfconv.exe, the converter of the Windows build: its trace of each corpus
// picture is the golden trace, its EMF output is the metafile a host of
// ImportGR receives, and its SVG is the same from a file and from a pipe on
// standard input. Outputs replace only regular files, failures say why, and
// nothing temporary is left behind.
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "host.h"

namespace {

struct GdfconvRun {
    int status = -1; // the exit status; -1 when it could not be started
    std::string errors; // what it wrote on standard error
    bool breakSent = false;
};

struct RunInput {
    // Given: standard input is a pipe fed with these bytes, then closed;
    // unset: gdfconv.exe gets the NUL device.
    std::optional<std::vector<uint8_t>> piped;
    // Keeps the pipe open, without writing, until gdfconv.exe ends.
    bool pipeNeverEnds = false;
    // Sends Ctrl-Break to gdfconv.exe after this long (0: never).
    DWORD breakAfterMilliseconds = 0;
};

// Runs gdfconv.exe (beside this program) with `arguments`.
GdfconvRun RunGdfconv(const std::string &arguments, const RunInput &input = {}) {
    GdfconvRun run;
    wh::TempFolder streams;
    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    const std::string errorsPath = streams.Path() + "errors.txt";
    HANDLE errors = CreateFileA(errorsPath.c_str(), GENERIC_WRITE, FILE_SHARE_READ, &inherit, CREATE_ALWAYS,
                                FILE_ATTRIBUTE_NORMAL, nullptr);
    HANDLE readEnd = nullptr, writeEnd = nullptr;
    HANDLE in = INVALID_HANDLE_VALUE;
    if (input.piped || input.pipeNeverEnds) {
        CreatePipe(&readEnd, &writeEnd, &inherit, 0);
        SetHandleInformation(writeEnd, HANDLE_FLAG_INHERIT, 0);
        in = readEnd;
    } else {
        in = CreateFileA("NUL", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit, OPEN_EXISTING, 0, nullptr);
    }
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = in;
    startup.hStdOutput = errors;
    startup.hStdError = errors;
    std::string command = "\"" + wh::ProgramFolder() + "gdfconv.exe\" " + arguments;
    PROCESS_INFORMATION process{};
    const bool started =
        CreateProcessA(nullptr, command.data(), nullptr, nullptr, TRUE,
                       input.breakAfterMilliseconds > 0 ? CREATE_NEW_PROCESS_GROUP : 0, nullptr, nullptr, &startup,
                       &process);
    CloseHandle(in);
    std::thread feeder;
    if (writeEnd != nullptr) {
        feeder = std::thread([&] {
            if (input.piped) {
                DWORD written = 0;
                WriteFile(writeEnd, input.piped->data(), DWORD(input.piped->size()), &written, nullptr);
            }
            if (input.breakAfterMilliseconds > 0 && started) {
                Sleep(input.breakAfterMilliseconds);
                run.breakSent = GenerateConsoleCtrlEvent(CTRL_BREAK_EVENT, process.dwProcessId) != 0;
            }
            if (input.pipeNeverEnds && started) WaitForSingleObject(process.hProcess, 120000);
            CloseHandle(writeEnd);
        });
    }
    if (started) {
        WaitForSingleObject(process.hProcess, 120000);
        DWORD status = DWORD(-1);
        GetExitCodeProcess(process.hProcess, &status);
        run.status = int(status);
    }
    if (feeder.joinable()) feeder.join();
    if (started) {
        CloseHandle(process.hThread);
        CloseHandle(process.hProcess);
    }
    CloseHandle(errors);
    const std::vector<uint8_t> text = wh::ReadBytes(errorsPath);
    run.errors.assign(text.begin(), text.end());
    return run;
}

// Keeps a path with spaces one argument. Nothing is escaped, as a Windows file name cannot contain
// a quote.
std::string Quoted(const std::string &path) { return "\"" + path + "\""; }

std::string Text(const std::vector<uint8_t> &bytes) { return std::string(bytes.begin(), bytes.end()); }

// The parameter is a corpus picture's name without ".gdf", as CorpusPictures gives it.
class GdfconvTest : public ::testing::TestWithParam<std::string> {};

// Converts one picture four times: to a trace, an EMF, and an SVG from the file and from a pipe.
// The statuses are asserted rather than expected, because the comparisons after each run read the
// file it should have written.
TEST_P(GdfconvTest, WritesTheGoldenTraceTheMetafileOfImportGRAndTheSameSvgFromAPipe) {
    const std::string gdf = wh::CorpusFolder() + GetParam() + ".gdf";
    wh::TempFolder out;
    ASSERT_EQ(RunGdfconv("-f trace " + Quoted(gdf) + " -o " + Quoted(out.Path() + "picture.trace")).status, 0);
    // ReadLines drops a CR at the end of a line, so a golden trace checked out with CR LF still
    // matches. For the same reason this comparison cannot notice a CR in the output, which the
    // byte count below does.
    EXPECT_EQ(wh::ReadLines(out.Path() + "picture.trace"), wh::ReadLines(wh::CorpusFolder() + GetParam() + ".trace"));
    // Written as bytes: no line ends turned into CR LF.
    const std::vector<uint8_t> trace = wh::ReadBytes(out.Path() + "picture.trace");
    EXPECT_EQ(std::count(trace.begin(), trace.end(), uint8_t('\r')), 0);

    // No -f is given, so the ending of the output's name is all on this command line that tells
    // the format.
    ASSERT_EQ(RunGdfconv(Quoted(gdf) + " " + Quoted(out.Path() + "picture.emf")).status, 0);
    HostFileRecord record = wh::FileRecord(gdf);
    wh::OwnedPicture host;
    ASSERT_EQ(wh::Filter::Get().Exports().ImportGR(0, &record, &host.picture, nullptr), 0);
    EXPECT_EQ(wh::ReadBytes(out.Path() + "picture.emf"), wh::MetafileBytes(host.picture.metafile));

    ASSERT_EQ(RunGdfconv(Quoted(gdf) + " " + Quoted(out.Path() + "picture.svg")).status, 0);
    // The braces fill RunInput::piped with the picture's bytes, and the lone "-" stands for
    // standard input.
    const GdfconvRun piped = RunGdfconv("-f svg - -o " + Quoted(out.Path() + "piped.svg"), {wh::ReadBytes(gdf)});
    ASSERT_EQ(piped.status, 0) << piped.errors;
    const std::string svg = Text(wh::ReadBytes(out.Path() + "picture.svg"));
    // Searching backwards from position 0 can match at the very start alone, so this is a test for
    // a prefix.
    EXPECT_EQ(svg.rfind("<?xml", 0), 0u);
    EXPECT_NE(svg.find("</svg>\n"), std::string::npos);
    EXPECT_EQ(std::count(svg.begin(), svg.end(), '\r'), 0);
    EXPECT_EQ(Text(wh::ReadBytes(out.Path() + "piped.svg")), svg);
}

TEST(GdfconvCommandTest, RefusesTheFormatsThatNeedCairo) {
    wh::TempFolder out;
    const std::string gdf = wh::CorpusFolder() + "text.gdf";
    for (const char *format : {"png", "pdf", "ps"}) {
        const GdfconvRun run = RunGdfconv("-f " + std::string(format) + " " + Quoted(gdf) + " -o " + Quoted(out.Path() + "x"));
        EXPECT_EQ(run.status, 2) << format;
        EXPECT_NE(run.errors.find("this build cannot write " + std::string(format) + " (it writes trace, emf, svg)"),
                  std::string::npos)
            << run.errors;
        // An output named for such a format is taken as the output by the rule
        // of every front end, and refused in the same words.
        const std::string named = out.Path() + "x." + format;
        const GdfconvRun byName = RunGdfconv(Quoted(gdf) + " " + Quoted(named));
        EXPECT_EQ(byName.status, 2) << format;
        EXPECT_NE(byName.errors.find("this build cannot write " + std::string(format) + " (\"" + named +
                                     "\"; it writes trace, emf, svg)"),
                  std::string::npos)
            << byName.errors;
    }
    EXPECT_EQ(wh::FilesIn(out.Path()), std::vector<std::string>());
}

// An existing regular file is replaced whole, and nothing is left beside it.
TEST(GdfconvOutputTest, ReplacesAnExistingFileAndLeavesNothingBeside) {
    wh::TempFolder out;
    const std::string gdf = wh::CorpusFolder() + "text.gdf";
    // The old content is long, so that a shorter trace written over it without cutting the file
    // would leave x's at the end and fail the comparison.
    const std::string target = out.Write("text.trace", std::string(100000, 'x'));
    ASSERT_EQ(RunGdfconv("-f trace " + Quoted(gdf) + " " + Quoted(target)).status, 0);
    EXPECT_EQ(wh::ReadLines(target), wh::ReadLines(wh::CorpusFolder() + "text.trace"));
    EXPECT_EQ(wh::FilesIn(out.Path()), std::vector<std::string>{"text.trace"});
}

// Every write is checked and an output that would pass --max-output is
// refused, in every format: the file that was there stays, nothing is left
// beside it; written whole, the output ends as it should.
TEST(GdfconvOutputTest, AnOutputPastMaxOutputIsRefusedNotCut) {
    wh::TempFolder out;
    const std::string gdf = wh::CorpusFolder() + "showcase.gdf";
    for (const std::string format : {"trace", "emf", "svg"}) {
        const std::string target = out.Write("picture." + format, std::string("older"));
        const GdfconvRun refused =
            RunGdfconv("--max-output 1k -f " + format + " " + Quoted(gdf) + " -o " + Quoted(target));
        EXPECT_EQ(refused.status, 1) << format;
        EXPECT_NE(refused.errors.find("larger than 1 KiB (--max-output)"), std::string::npos) << refused.errors;
        EXPECT_EQ(Text(wh::ReadBytes(target)), "older") << format;
        EXPECT_EQ(wh::FilesIn(out.Path()), std::vector<std::string>{"picture." + format}) << format;
        DeleteFileA(target.c_str());
    }
    const std::string svg = out.Path() + "whole.svg";
    ASSERT_EQ(RunGdfconv("-f svg " + Quoted(gdf) + " -o " + Quoted(svg)).status, 0);
    const std::string text = Text(wh::ReadBytes(svg));
    EXPECT_EQ(text.substr(text.size() - 7), "</svg>\n");
}

// What is not a regular file of the user's to replace is left as it was.
TEST(GdfconvOutputTest, LeavesAloneWhatItMayNotReplace) {
    wh::TempFolder out;
    const std::string gdf = wh::CorpusFolder() + "text.gdf";

    const std::string readOnly = out.Write("kept.trace", std::string("keep me"));
    SetFileAttributesA(readOnly.c_str(), FILE_ATTRIBUTE_READONLY);
    const GdfconvRun refused = RunGdfconv("-f trace " + Quoted(gdf) + " " + Quoted(readOnly));
    // Reset before anything is checked, because DeleteFileA in the destructor of TempFolder cannot
    // delete a read-only file.
    SetFileAttributesA(readOnly.c_str(), FILE_ATTRIBUTE_NORMAL);
    EXPECT_EQ(refused.status, 1);
    EXPECT_NE(refused.errors.find("cannot replace " + readOnly), std::string::npos) << refused.errors;
    EXPECT_EQ(Text(wh::ReadBytes(readOnly)), "keep me");
    EXPECT_EQ(wh::FilesIn(out.Path()), std::vector<std::string>{"kept.trace"});

    const std::string folder = out.Path() + "folder.trace";
    ASSERT_TRUE(CreateDirectoryA(folder.c_str(), nullptr));
    const GdfconvRun onFolder = RunGdfconv("-f trace " + Quoted(gdf) + " -o " + Quoted(folder));
    EXPECT_EQ(onFolder.status, 1);
    EXPECT_NE(onFolder.errors.find(folder + " is a folder"), std::string::npos) << onFolder.errors;
    EXPECT_EQ(GetFileAttributesA(folder.c_str()) & FILE_ATTRIBUTE_DIRECTORY, DWORD(FILE_ATTRIBUTE_DIRECTORY));
    // The backslash is needed: FilesIn puts its "*" directly after the text it is given.
    EXPECT_TRUE(wh::FilesIn(folder + "\\").empty());
    // TempFolder deletes files but not folders, and its own folder can be removed only when empty.
    RemoveDirectoryA(folder.c_str());

    // A device is written in place, never replaced.
    EXPECT_EQ(RunGdfconv("-f trace " + Quoted(gdf) + " -o NUL").status, 0);
}

// The message follows "gdfconv: " and the input's path directly, hence the colon at the start of
// each.
struct FailingInput {
    const char *name;
    std::vector<uint8_t> bytes; // written under `name`; a folder when `folder`
    bool folder;
    const char *message;        // what the line on standard error says
};

TEST(GdfconvInputTest, AFailingInputSaysWhyAndWritesNothing) {
    const std::vector<FailingInput> cases = {
        {"missing.gdf", {}, false, ": cannot open the input: "},
        {"empty.gdf", {}, false, ": the file is empty"},
        {"folder.gdf", {}, true, ": cannot open the input: it is a folder"},
    };
    for (const auto &failing : cases) {
        SCOPED_TRACE(failing.name);
        wh::TempFolder out;
        const std::string input = out.Path() + failing.name;
        // missing.gdf is the one case for which nothing is created; empty.gdf becomes a file of
        // zero bytes.
        if (failing.folder) CreateDirectoryA(input.c_str(), nullptr);
        else if (std::string(failing.name) != "missing.gdf") out.Write(failing.name, failing.bytes);
        const GdfconvRun run = RunGdfconv(Quoted(input) + " " + Quoted(out.Path() + "picture.emf"));
        EXPECT_EQ(run.status, 1);
        // Checks the start of the text only, so the reason that follows "cannot open the input: "
        // for the missing file is left open.
        EXPECT_EQ(run.errors.rfind("gdfconv: " + input + failing.message, 0), 0u) << run.errors;
        EXPECT_EQ(std::count(run.errors.begin(), run.errors.end(), '\n'), 1) << run.errors;
        if (failing.folder) RemoveDirectoryA(input.c_str());
        // INVALID_FILE_ATTRIBUTES is the answer for a path that does not exist, so no output was
        // begun.
        EXPECT_EQ(GetFileAttributesA((out.Path() + "picture.emf").c_str()), INVALID_FILE_ATTRIBUTES);
    }
}

// Points TMP and TEMP, which gdfconv.exe inherits, at a folder while it lives.
class TemporaryFolderOfChildren {
public:
    explicit TemporaryFolderOfChildren(const std::string &folder) {
        // The destructor relies on this order: saved_[0] is TMP and saved_[1] is TEMP.
        for (const char *name : {"TMP", "TEMP"}) {
            char old[MAX_PATH + 1] = {};
            const DWORD length = GetEnvironmentVariableA(name, old, sizeof old);
            // The length is 0 for an unset variable and the size needed for a value that does not
            // fit; both are saved as empty text.
            saved_.push_back(length > 0 && length < sizeof old ? old : "");
            SetEnvironmentVariableA(name, folder.c_str());
        }
    }
    ~TemporaryFolderOfChildren() {
        // A null value removes the variable, so one that was unset before is unset again instead
        // of empty.
        SetEnvironmentVariableA("TMP", saved_[0].empty() ? nullptr : saved_[0].c_str());
        SetEnvironmentVariableA("TEMP", saved_[1].empty() ? nullptr : saved_[1].c_str());
    }

private:
    std::vector<std::string> saved_;
};

// Three runs spool standard input: one succeeds, one passes the size limit and one runs out of
// time. All must leave the temporary folder empty. TempFolder asks GetTempPathA, which follows
// TMP, so the folder RunGdfconv makes for errors.txt also lies in there meanwhile and is gone when
// each run returns.
TEST(GdfconvInputTest, SpoolsStandardInputPrivatelyAndRemovesTheCopy) {
    wh::TempFolder temporary, out;
    const std::string gdf = wh::CorpusFolder() + "text.gdf";
    {
        const TemporaryFolderOfChildren children(temporary.Path());
        const GdfconvRun run = RunGdfconv("-f trace - -o " + Quoted(out.Path() + "text.trace"), {wh::ReadBytes(gdf)});
        EXPECT_EQ(run.status, 0) << run.errors;
        const GdfconvRun large = RunGdfconv("--max-input 100 -f trace - -o " + Quoted(out.Path() + "large.trace"),
                                     {wh::ReadBytes(gdf)});
        EXPECT_EQ(large.status, 1);
        EXPECT_NE(large.errors.find("the input is larger than 100 bytes (--max-input)"), std::string::npos)
            << large.errors;
        RunInput silent;
        silent.pipeNeverEnds = true;
        // The pipe brings neither bytes nor an end, so gdfconv.exe has to give up by itself after
        // 1 second, well within the two minutes RunGdfconv waits.
        const GdfconvRun waiting = RunGdfconv("--timeout 1 -f trace - -o " + Quoted(out.Path() + "never.trace"), silent);
        EXPECT_EQ(waiting.status, 1);
        EXPECT_NE(waiting.errors.find("no end of the input within 1 second (--timeout)"), std::string::npos)
            << waiting.errors;
    }
    EXPECT_EQ(wh::ReadLines(out.Path() + "text.trace"), wh::ReadLines(wh::CorpusFolder() + "text.trace"));
    // Shows too that the two failed runs left no large.trace or never.trace.
    EXPECT_EQ(wh::FilesIn(out.Path()), std::vector<std::string>{"text.trace"});
    // The private folder and the spooled copies in it are gone.
    EXPECT_EQ(wh::FilesIn(temporary.Path()), std::vector<std::string>());
}

TEST(GdfconvInputTest, CtrlBreakRemovesEverythingTemporary) {
    wh::TempFolder temporary, out;
    {
        const TemporaryFolderOfChildren children(temporary.Path());
        RunInput interrupted;
        interrupted.piped = wh::ReadBytes(wh::CorpusFolder() + "text.gdf"); // spooled, never ended
        interrupted.pipeNeverEnds = true;
        interrupted.breakAfterMilliseconds = 1000;
        // The timeout ends it where the event cannot be sent.
        const GdfconvRun run =
            RunGdfconv("--timeout 5 -f trace - -o " + Quoted(out.Path() + "text.trace"), interrupted);
        // Headless Wine has no console to pass the event on.
        if (!run.breakSent) GTEST_SKIP() << "Ctrl-Break cannot be sent here";
        EXPECT_NE(run.status, 0);
        EXPECT_EQ(run.errors.find("no end of the input"), std::string::npos) << run.errors;
    }
    EXPECT_EQ(wh::FilesIn(out.Path()), std::vector<std::string>());
    EXPECT_EQ(wh::FilesIn(temporary.Path()), std::vector<std::string>());
}

// GoogleTest accepts only letters, digits and underscores in a case name, so "a-b" becomes "a_b".
// Names have to stay distinct after this, or the cases clash.
std::string CaseName(const ::testing::TestParamInfo<std::string> &info) {
    std::string name = info.param;
    for (char &c : name) {
        // The cast matters for bytes above 127: std::isalnum is undefined for a negative char.
        if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
    }
    return name;
}

// A .gdf file added to the corpus folder becomes a case without a change here, and needs its
// golden .trace beside it.
INSTANTIATE_TEST_SUITE_P(Corpus, GdfconvTest, ::testing::ValuesIn(wh::CorpusPictures()), CaseName);

}  // namespace
