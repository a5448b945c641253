// What a careless or hostile host hands over on Windows gives the result
// codes it gives on Linux, and no file is left in the temporary folder.
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "host.h"
#include "qzgdi/testing.h"

namespace {

// The answer when something the entry needs is null: the file record, the picture record or, for
// the embedded entry, the option block.
constexpr int32_t kNoSetup = 5315;
constexpr int32_t kRefused = 5355;
// Also the code in the status line that reports the failure, "Status 3 7 ...".
constexpr int32_t kCannotOpen = 7;

std::string CorpusPicture() { return wh::CorpusFolder() + "showcase.gdf"; }

TEST(BadInputTest, TheImportEntriesAnswerWithTheirResultCodes) {
    const wh::FilterExports &filter = wh::Filter::Get().Exports();
    const wh::LibraryExports &library = wh::Filter::Get().Library();
    wh::TempFolder temp;
    // Declared after `temp`, whose path it takes, and so destroyed before it.
    wh::TempFileFolder tempFiles(temp.Path());

    // A file name that fills its field without an end: it is cut to 259
    // characters, which name no file.
    HostFileRecord longName{};
    std::memset(longName.fileName, 'a', sizeof longName.fileName);
    // Numbers that never were handles (Windows reuses freed handles at once,
    // so a freed one may name a live block again), and an address that is no
    // global block.
    HostFileRecord bogusHandle{};
    bogusHandle.dataHandle = reinterpret_cast<void *>(uintptr_t(0x12345672));
    HostFileRecord bogusPointer{};
    bogusPointer.dataHandle = reinterpret_cast<void *>(uintptr_t(0x12345678));
    uint8_t notABlock[64] = {1, 2, 3};
    HostFileRecord addressAsHandle{};
    addressAsHandle.dataHandle = notABlock;
    HostFileRecord good = wh::FileRecord(CorpusPicture());

    void *refusing = library.DlCreateOptionBlock(0, 0, 0, 0);
    ASSERT_NE(refusing, nullptr);
    const int16_t on = 1;
    ASSERT_EQ(library.DlOptionRequest(refusing, 4, 2, &on, nullptr, 0), 0);
    // A block without option 4 set. The embedded cases need one, so that the missing picture or
    // the bad name is the only reason left to fail.
    void *plain = library.DlCreateOptionBlock(0, 0, 0, 0);
    ASSERT_NE(plain, nullptr);

    enum class Entry { GR, CB, Embedded };
    struct Case {
        const char *what;
        Entry entry;
        HostFileRecord *record;
        bool picture;
        void *optionBlock;
        int32_t expected;
    };
    const Case cases[] = {
        {"no file record", Entry::GR, nullptr, true, nullptr, kNoSetup},
        {"no picture record", Entry::GR, &good, false, nullptr, kNoSetup},
        {"no file record, CB", Entry::CB, nullptr, true, nullptr, kNoSetup},
        {"no picture record, embedded", Entry::Embedded, &good, false, plain, kNoSetup},
        {"embedded without an option block", Entry::Embedded, &good, true, nullptr, kNoSetup},
        {"option 4 set", Entry::GR, &good, true, refusing, kRefused},
        {"option 4 set, embedded", Entry::Embedded, &good, true, refusing, kRefused},
        {"file name of 260 characters", Entry::GR, &longName, true, nullptr, kCannotOpen},
        {"file name of 260 characters, embedded", Entry::Embedded, &longName, true, plain, kCannotOpen},
        {"a number as data handle", Entry::GR, &bogusHandle, true, nullptr, kCannotOpen},
        {"an unmapped address as data handle", Entry::GR, &bogusPointer, true, nullptr, kCannotOpen},
        {"address as data handle", Entry::CB, &addressAsHandle, true, nullptr, kCannotOpen},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // The metafile starts as null, so the check below shows that a refused import stores none.
        // The other fields start with numbers that are not zero.
        PictureResult picture{nullptr, 1, 2, 3, 4, 5};
        PictureResult *target = c.picture ? &picture : nullptr;
        int32_t result = 0;
        // The entries take different argument lists, GR two fewer than the others, so they cannot
        // share one function pointer.
        switch (c.entry) {
            case Entry::GR: result = filter.ImportGR(0, c.record, target, c.optionBlock); break;
            case Entry::CB: result = filter.ImportCB(0, c.record, target, c.optionBlock, 0, nullptr); break;
            case Entry::Embedded:
                result = filter.ImportEmbeddedGR(0, c.record, target, c.optionBlock, 0, nullptr);
                break;
        }
        EXPECT_EQ(result, c.expected);
        EXPECT_EQ(picture.metafile, nullptr);
        // Checked after each case and not once at the end, so that the trace names the case that
        // left a file.
        EXPECT_EQ(wh::FilesIn(temp.Path()), std::vector<std::string>());
    }
    // GlobalFree gives null on success. This also shows that the imports did not free the host's
    // option blocks, not even the one they refused.
    EXPECT_EQ(GlobalFree(refusing), nullptr);
    EXPECT_EQ(GlobalFree(plain), nullptr);
    EXPECT_EQ(notABlock[0], 1);  // read at most, never written
}

TEST(BadInputTest, AFailedImportThrowsItsMetafileAwayAndKeepsTheBox) {
    // The output fails to close after the picture was made (library code 20,
    // the filter's 65).
    DlTestSetCloseOutputResult(20);
    HostFileRecord record = wh::FileRecord(CorpusPicture());
    // Starts as all zeros, so the width and the units checked below can only come from the import.
    PictureResult picture{};
    // An expectation and not an assertion: the test goes on after a mismatch, and the reset below
    // still clears the forced result before other tests run.
    EXPECT_EQ(wh::Filter::Get().Exports().ImportGR(0, &record, &picture, nullptr), 65);
    DlTestReset();
    EXPECT_EQ(picture.metafile, nullptr);
    EXPECT_NE(picture.right - picture.left, 0);
    EXPECT_GT(picture.unitsPerInch, 0);
}

TEST(BadInputTest, TheSetupFamilyRefusesHandlesThatAreNoBlocks) {
    const wh::FilterExports &filter = wh::Filter::Get().Exports();
    EXPECT_EQ(filter.DestroySetup(reinterpret_cast<void *>(uintptr_t(0x12345672))), -7);
    EXPECT_EQ(filter.DestroySetup(nullptr), -7);
    int32_t value = 5;
    // Refusal has no common code in this family: DestroySetup answers -7, the escape and edit
    // calls 0.
    EXPECT_EQ(filter.EscapeSetup(nullptr, 82, 4, &value, nullptr, 0), 0);
    EXPECT_EQ(filter.EditSetup(0, 0, 0), 0);

    // The preferences: nothing without an option block; with one, the block
    // stays the host's and unlocked.
    filter.GetFilterPref(0, nullptr, nullptr, 0);
    void *block = nullptr;
    ASSERT_EQ(filter.GetFilterInfo(0, 0, &block, 0), 2);
    // Taken before the call to compare with afterwards: GlobalSize gives 0 for a handle that is no
    // longer valid, so a block freed by the call would show up.
    const SIZE_T size = GlobalSize(block);
    filter.GetFilterPref(0, nullptr, block, 0);
    EXPECT_EQ(GlobalSize(block), size);
    // The low byte of the flags is the lock count; a lock without its unlock would leave it above
    // 0.
    EXPECT_EQ(GlobalFlags(block) & GMEM_LOCKCOUNT, 0u);
    EXPECT_EQ(GlobalFree(block), nullptr);
}

TEST(BadInputTest, AnInputNameLongerThanItsFieldIsCutAndCannotBeOpened) {
    wh::TempFolder temp;
    wh::TempFileFolder tempFiles(temp.Path());
    const wh::SetupImport run = wh::RunSetupImport(std::string(300, 'b'));
    // The host learns of the failure twice, from the result and from a status line with the same
    // code 7.
    EXPECT_EQ(run.result, kCannotOpen);
    EXPECT_NE(std::find(run.status.lines.begin(), run.status.lines.end(), "Status 3 7 0 0 0"),
              run.status.lines.end());
    // A failed run may leave no metafile or a real one, but not a dead handle, for which
    // GetObjectType gives 0.
    EXPECT_EQ(run.picture.metafile == nullptr || GetObjectType(run.picture.metafile) == OBJ_ENHMETAFILE, true);
    wh::OwnedPicture owned;
    owned.picture = run.picture;
    EXPECT_EQ(wh::FilesIn(temp.Path()), std::vector<std::string>());
}

TEST(BadInputTest, AHostThatAsksToStopEndsTheConversionAfterTheFirstOrder) {
    wh::TempFolder temp;
    wh::TempFileFolder tempFiles(temp.Path());
    const wh::SetupImport run = wh::RunSetupImport(CorpusPicture(), 1);
    wh::OwnedPicture owned;
    owned.picture = run.picture;
    // A stop that the host asked for is no error, so the result is still 0.
    EXPECT_EQ(run.result, 0);
    const std::vector<std::string> &lines = run.status.lines;
    // rfind with position 0 looks only at the start of the line, so this is a prefix test.
    const auto firstProgress =
        std::find_if(lines.begin(), lines.end(), [](const std::string &l) { return l.rfind("Status 0 0 ", 0) == 0; });
    ASSERT_NE(firstProgress, lines.end());
    // The stop is confirmed, and no progress follows it.
    ASSERT_NE(firstProgress + 1, lines.end());
    EXPECT_EQ(*(firstProgress + 1), "Status 2 61 0 0 0");
    EXPECT_EQ(std::count_if(lines.begin(), lines.end(), [](const std::string &l) { return l.rfind("Status 0 0 ", 0) == 0; }),
              1);
    EXPECT_EQ(wh::FilesIn(temp.Path()), std::vector<std::string>());
}

// The status callback of this test: it looks into the temporary folder while
// the conversion runs, when the attribute file exists.
struct FolderWatch {
    std::string folder;
    // The largest count over all calls, since the file may be missing at some of them and is gone
    // at the end.
    size_t mostFiles = 0;
};
// `data` is the address of a FolderWatch on the test's stack, which stays alive for the whole
// ImportFile call. The answer 0 lets the conversion go on.
int32_t __stdcall WatchFolder(intptr_t data, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t *) {
    auto *watch = reinterpret_cast<FolderWatch *>(data);
    watch->mostFiles = std::max(watch->mostFiles, wh::FilesIn(watch->folder).size());
    return 0;
}

TEST(BadInputTest, TheAttributeFileLivesInTheSystemTemporaryFolderForOneConversionOnly) {
    // The system's temporary folder is where TMP points; the option utility
    // names none.
    wh::TempFolder temp;
    char saved[MAX_PATH] = {};
    // Gives 0 when TMP is not set, and the size it needs, not less than MAX_PATH, when the value
    // does not fit. Only a length in between means that `saved` holds the value.
    const DWORD savedLength = GetEnvironmentVariableA("TMP", saved, MAX_PATH);
    ASSERT_TRUE(SetEnvironmentVariableA("TMP", temp.Path().c_str()));
    char reported[MAX_PATH] = {};
    GetTempPathA(MAX_PATH, reported);
    // Windows paths ignore case, hence _stricmp. GetTempPathA ends its answer with a backslash, so
    // temp.Path() has to end with one as well.
    EXPECT_EQ(_stricmp(reported, temp.Path().c_str()), 0) << reported;

    const wh::FilterExports &filter = wh::Filter::Get().Exports();
    FolderWatch watch{temp.Path()};
    void *setup = filter.CreateSetup(nullptr, nullptr, nullptr, 0);
    ASSERT_NE(setup, nullptr);
    OutputDescriptor output{};
    output.callback = WatchFolder;
    output.callbackData = reinterpret_cast<intptr_t>(&watch);
    ImportRequest request{};
    request.setupHandle = setup;
    request.output = &output;
    EXPECT_EQ(filter.ImportFile(0, "", "", CorpusPicture().c_str(), &request), 0);
    EXPECT_EQ(filter.DestroySetup(setup), 0);
    wh::OwnedPicture owned;
    owned.picture = output.picture;

    // A null value removes the variable, which is the state to go back to when TMP was not set
    // before.
    SetEnvironmentVariableA("TMP", savedLength > 0 && savedLength < MAX_PATH ? saved : nullptr);
    // Exactly one: with 0 the watch would never have seen the file, and the empty folder checked
    // next would prove nothing about its removal.
    EXPECT_EQ(watch.mostFiles, 1u);
    EXPECT_EQ(wh::FilesIn(temp.Path()), std::vector<std::string>());
}

}  // namespace
