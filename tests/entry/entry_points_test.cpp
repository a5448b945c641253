// The graphics-filter entry points: option blocks, refusals, the picture
// handed to the host and what happens to it after a failure.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "entry/entry.h"
#include "entry/module.h"
#include "setup/SetupBlock.h"
#include "support/temp_dir.h"
#include "qzgdi/dl.h"
#include "qzgdi/testing.h"
#include "zared/zared.h"
#include "zplatform/testing.h"

using namespace zared;

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;

// Fixes the base constructor's argument, so that fixtures and single cases can declare a directory
// without naming it.
class TempDir : public zt::TempDir {
public:
    TempDir() : zt::TempDir("zared-entry") {}
};

// A picture header with a window and 16-bit coordinates, and nothing drawn.
Bytes SmallGdf(int16_t x0, int16_t y0, int16_t x1, int16_t y1) {
    // The window is stored as x0, x1, y0, y1, which is not the order of the parameters, and each
    // value goes in high byte first: 1000 becomes 0x03 0xE8. The cast to uint16_t lets a negative
    // coordinate keep its two's complement bits through the shift.
    Bytes bytes = {0x01, 0x0A, 0x00, 0x02};
    for (int16_t v : {x0, x1, y0, y1}) {
        bytes.push_back(uint8_t(uint16_t(v) >> 8));
        bytes.push_back(uint8_t(v));
    }
    bytes.insert(bytes.end(), {0x00, 0x00, 0x00});
    return bytes;
}

const Bytes kNotGdf = {'n', 'o', 't', ' ', 'a', ' ', 'p', 'i', 'c', 't', 'u', 'r', 'e'};

HostFileRecord FileRecord(const std::string &name) {
    // The record starts zeroed and the copy stops one byte short of the field, so the name stays
    // terminated; a longer path would be cut off without an error.
    HostFileRecord record{};
    strncpy(record.fileName, name.c_str(), sizeof record.fileName - 1);
    return record;
}

// A picture record the entry point must leave as it is.
PictureResult Untouched() { return PictureResult{nullptr, 11, 12, 13, 14, 15}; }

// The values are distinct and non-zero, so a cleared, swapped or recomputed field shows up as a
// mismatch. The metafile is null, so nothing here has to be deleted.
void ExpectUntouched(const PictureResult &picture) {
    EXPECT_EQ(picture.metafile, nullptr);
    EXPECT_EQ(picture.left, 11);
    EXPECT_EQ(picture.top, 12);
    EXPECT_EQ(picture.right, 13);
    EXPECT_EQ(picture.bottom, 14);
    EXPECT_EQ(picture.unitsPerInch, 15);
}

std::string OwnProfileName() {
    char name[MAX_PATH] = {};
    // The profile name follows the module's own file name: a module called x.dll would read x.INI.
    // Deriving it here keeps the tests right if the built module is renamed.
    GetModuleFileNameA(ModuleInstance(), name, MAX_PATH);
    return fs::path(name).replace_extension(".INI").filename().string();
}

// Owns a host option block.
class OptionBlock {
public:
    OptionBlock() : block_(DlCreateOptionBlock(0, 0, 0, 0)) {}
    // Takes over a block made elsewhere, such as the one GetFilterInfo hands out. A null handle is
    // accepted, so a case can run without a block and Get() then passes null on.
    explicit OptionBlock(void *block) : block_(block) {}
    ~OptionBlock() {
        if (block_ != nullptr) GlobalFree(block_);
    }
    // A copy would free the same block a second time.
    OptionBlock(const OptionBlock &) = delete;
    OptionBlock &operator=(const OptionBlock &) = delete;
    void *Get() const { return block_; }

private:
    void *block_;
};

class EntryPointsTest : public ::testing::Test {
protected:
    void SetUp() override { ZpSetWindowsDirectory(windows.Path().c_str()); }
    // GoogleTest runs this also after a fatal assertion, so neither the directory set by SetUp or
    // by a case nor an output result forced through the testing hooks reaches the next test.
    void TearDown() override {
        ZpSetWindowsDirectory(nullptr);
        qzgdi::testing::Reset();
    }
    // A profile in the Windows directory that makes every CreateSetup refuse.
    void RefusingProfile() const { windows.Write(OwnProfileName(), std::string("[vx_gdf]\n")); }

    TempDir windows;
    TempDir files;
};

// Keeps the host's picture and deletes its metafile at the end.
struct HostPicture {
    // Starts zeroed, so the destructor has a null metafile to pass on when the import made none;
    // DiscardPicture accepts that.
    PictureResult picture{};
    ~HostPicture() { DiscardPicture(&picture); }
};

TEST(FilterVersionTest, IsFixed) { EXPECT_EQ(KRVGetFilterVersion(), 0x8000001); }

TEST_F(EntryPointsTest, ImportGRWithoutAnOptionBlockMakesAndFreesItsOwn) {
    HostFileRecord record = FileRecord(files.Write("p.gdf", SmallGdf(0, 0, 1000, 500)));
    const size_t blocksBefore = ZpLiveGlobalBlocks();
    HostPicture host;
    EXPECT_EQ(ImportGR(7, &record, &host.picture, nullptr), 0);
    // Compared while the host still holds the metafile, so the equality covers the option block
    // that ImportGR made for itself and does not depend on the picture being deleted.
    EXPECT_EQ(ZpLiveGlobalBlocks(), blocksBefore);
    ASSERT_NE(host.picture.metafile, nullptr);
    EXPECT_EQ(GetObjectType(host.picture.metafile), DWORD(OBJ_ENHMETAFILE));
}

// The drawing library gives the box units per inch that make it 5 inches
// across, in units fine enough for the frame; a picture of no size comes
// from it with none, and the entry points fill them in.
TEST_F(EntryPointsTest, TheLibrarysResolutionComesThroughAndAMissingOneIsFilledIn) {
    struct Case {
        int16_t x1, y1;
        int32_t larger;         // of the box's sides
        int32_t hostUnits;      // ImportGR, ImportCB
        int32_t embeddedUnits;  // ImportEmbeddedGR
    };
    // The expected units are the larger side divided by 5: 1000 / 5 = 200 whichever side it is.
    // For 4 x 3 the box comes in tenths, so 4 becomes 40 and 40 / 5 = 8; likewise 9 becomes 90 and
    // gives 18. With no size there is nothing to divide: ImportGR leaves 0, while ImportEmbeddedGR
    // falls back to 1440.
    const Case cases[] = {{1000, 500, 1000, 200, 200},
                          {500, 1000, 1000, 200, 200},
                          {4, 3, 40, 8, 8},  // in tenths: 4 x 3 units are no whole fifths
                          {9, 2, 90, 18, 18},
                          {0, 0, 0, 0, 1440}};  // no size: the entry points' rules
    for (const Case &c : cases) {
        SCOPED_TRACE(std::to_string(c.x1) + " x " + std::to_string(c.y1));
        HostFileRecord record = FileRecord(files.Write("p.gdf", SmallGdf(0, 0, c.x1, c.y1)));
        // One block serves both imports of a case, so the second call also shows that the first
        // left it usable.
        OptionBlock block;
        HostPicture host;
        ASSERT_EQ(ImportGR(0, &record, &host.picture, block.Get()), 0);
        // The box may run in either direction on each axis, so the sides are compared by absolute
        // value.
        EXPECT_EQ(std::max(std::abs(host.picture.right - host.picture.left),
                           std::abs(host.picture.bottom - host.picture.top)),
                  c.larger);
        EXPECT_EQ(host.picture.unitsPerInch, c.hostUnits);

        HostPicture embedded;
        ASSERT_EQ(ImportEmbeddedGR(0, &record, &embedded.picture, block.Get(), 0, nullptr), 0);
        EXPECT_EQ(embedded.picture.unitsPerInch, c.embeddedUnits);
        if (c.larger > 0) {
            EXPECT_NE(embedded.picture.metafile, nullptr);
        }
    }
}

TEST(UnitsPerInchTest, TakesTheLargerExtentOfTheBoxInAnyOrder) {
    struct Case {
        int32_t left, top, right, bottom;
        int32_t expected;
    };
    // The result is the larger extent divided by 5 in whole numbers, so 4 / 5 gives 0. The fourth
    // box spans from -500 to 500 and gives 1000 / 5 = 200. In the last two boxes the extent is
    // 4294967295, which does not fit in 32 signed bits; the difference has to be taken in a wider
    // type to reach 858993459.
    const Case cases[] = {
        {0, 0, 1000, 500, 200},
        {1000, 500, 0, 0, 200},
        {0, 1000, 500, 0, 200},
        {-500, 0, 500, 3, 200},
        {0, 0, 4, 3, 0},
        {INT32_MIN, 0, INT32_MAX, 0, 858993459},
        {0, INT32_MAX, 0, INT32_MIN, 858993459},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.left << " " << c.top << " " << c.right << " " << c.bottom);
        EXPECT_EQ(UnitsPerInchFromBox(PictureResult{nullptr, c.left, c.top, c.right, c.bottom, 0}), c.expected);
    }
}

TEST(DiscardPictureTest, DeletesEitherKindOfMetafile) {
    const BYTE bytes[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    // Both handles are made before the loop body first runs, and each pass deletes its own.
    // GetObjectType returns 0 for a handle that no longer names an object, which is how the
    // deletion is seen.
    for (HANDLE metafile : {SetEnhMetaFileBits(sizeof bytes, bytes), SetMetaFileBitsEx(sizeof bytes, bytes)}) {
        ASSERT_NE(metafile, nullptr);
        ASSERT_NE(GetObjectType(metafile), 0u);
        PictureResult picture{metafile, 1, 2, 3, 4, 5};
        DiscardPicture(&picture);
        EXPECT_EQ(picture.metafile, nullptr);
        EXPECT_EQ(GetObjectType(metafile), 0u);
        // Only the metafile is cleared; the box has to survive, since a failed import still
        // reports it.
        EXPECT_EQ(picture.right, 3);
    }
    // A record without a metafile must be accepted, because HostPicture calls DiscardPicture
    // whatever the import did.
    PictureResult none{};
    DiscardPicture(&none);
    EXPECT_EQ(none.metafile, nullptr);
}

TEST_F(EntryPointsTest, AFailedImportKeepsTheBoxButNoMetafile) {
    HostFileRecord notGdf = FileRecord(files.Write("bad.gdf", kNotGdf));
    HostFileRecord missing = FileRecord(files.Path() + "/missing.gdf");
    for (HostFileRecord *record : {&notGdf, &missing}) {
        SCOPED_TRACE(record->fileName);
        OptionBlock block;
        HostPicture host;
        EXPECT_NE(ImportGR(0, record, &host.picture, block.Get()), 0);
        EXPECT_EQ(host.picture.metafile, nullptr);
        HostPicture embedded;
        EXPECT_NE(ImportEmbeddedGR(0, record, &embedded.picture, block.Get(), 0, "out"), 0);
        EXPECT_EQ(embedded.picture.metafile, nullptr);
    }

    // A failure found when the output closes, after the picture was made.
    qzgdi::testing::SetCloseOutputResult(5);
    // The forced close result stays in force until TearDown resets it. The picture itself is
    // valid, so the box and the units (1000 / 5 = 200) are already filled in when the failure
    // arrives, and only the metafile is taken back.
    HostFileRecord good = FileRecord(files.Write("p.gdf", SmallGdf(0, 0, 1000, 500)));
    HostPicture host;
    EXPECT_NE(ImportGR(0, &good, &host.picture, nullptr), 0);
    EXPECT_EQ(host.picture.metafile, nullptr);
    EXPECT_EQ(host.picture.right - host.picture.left, 1000);
    EXPECT_EQ(host.picture.unitsPerInch, 200);
}

TEST_F(EntryPointsTest, RefusedImportsLeaveThePictureAndFreeWhatTheyMade) {
    enum class Entry { GR, CB, Embedded };
    struct Case {
        const char *what;
        Entry entry;
        bool optionBlock;
        bool refuseOption;
        bool refusingProfile;
        int32_t expected;
    };
    // A missing option block for the embedded entry and a refused setup both give 5315; option 4
    // gives 5355. Unlike the failed conversions above, these refusals happen before the picture
    // record is written, so even its box must keep the old values.
    const Case cases[] = {
        {"embedded without option block", Entry::Embedded, false, false, false, 5315},
        {"option 4 set", Entry::GR, true, true, false, 5355},
        {"option 4 set, embedded", Entry::Embedded, true, true, false, 5355},
        {"setup refused", Entry::GR, false, false, true, 5315},
        {"setup refused, own block", Entry::CB, true, false, true, 5315},
        {"setup refused, embedded", Entry::Embedded, true, false, true, 5315},
    };
    HostFileRecord record = FileRecord(files.Write("p.gdf", SmallGdf(0, 0, 1000, 500)));
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Each case gets a fresh directory, so a refusing profile written for one case cannot
        // decide the next.
        TempDir windowsForCase;
        ZpSetWindowsDirectory(windowsForCase.Path().c_str());
        if (c.refusingProfile) windowsForCase.Write(OwnProfileName(), std::string("[vx_gdf]\n"));
        OptionBlock block(c.optionBlock ? DlCreateOptionBlock(0, 0, 0, 0) : nullptr);
        if (c.refuseOption) {
            const int16_t on = 1;
            // The value is passed with its size, 2 bytes for an int16_t; the request returns 0
            // when it has been stored.
            ASSERT_EQ(DlOptionRequest(block.Get(), 4, 2, &on, nullptr, 0), 0);
        }
        // Counted after the case's own block exists. An equal count afterwards therefore means
        // that the entry point freed what it made and also left the host's block alone.
        const size_t blocksBefore = ZpLiveGlobalBlocks();
        PictureResult picture = Untouched();
        int32_t result = 0;
        switch (c.entry) {
            case Entry::GR: result = ImportGR(0, &record, &picture, block.Get()); break;
            case Entry::CB: result = ImportCB(0, &record, &picture, block.Get(), 0, nullptr); break;
            case Entry::Embedded: result = ImportEmbeddedGR(0, &record, &picture, block.Get(), 0, nullptr); break;
        }
        EXPECT_EQ(result, c.expected);
        ExpectUntouched(picture);
        EXPECT_EQ(ZpLiveGlobalBlocks(), blocksBefore);
        if (block.Get() != nullptr) {
            // The host can only move or free its block properly once the entry point has matched
            // each lock with an unlock.
            EXPECT_EQ(ZpGlobalLockCount(block.Get()), 0);
        }
    }
}

TEST_F(EntryPointsTest, ImportGRReadsADataHandleWhenTheFileNameIsEmpty) {
    struct Case {
        const char *what;
        Bytes data;
        int16_t openOutputResult;
        bool succeeds;
    };
    const Case cases[] = {
        {"a picture", SmallGdf(0, 0, 1000, 500), 0, true},
        {"no picture", kNotGdf, 0, false},
        {"output not opened", SmallGdf(0, 0, 1000, 500), 3, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Set on every pass, so the 3 of the last case does not affect the others and a 0 restores
        // the normal path.
        qzgdi::testing::SetOpenOutputResult(c.openOutputResult);
        HGLOBAL data = GlobalAlloc(GHND, c.data.size());
        ASSERT_NE(data, nullptr);
        // GHND makes a movable block, so its bytes are reachable only through GlobalLock, and the
        // unlock brings the count back to 0 for the check below.
        memcpy(GlobalLock(data), c.data.data(), c.data.size());
        GlobalUnlock(data);
        // Zeroing the record leaves the file name empty, which is what turns ImportGR to the data
        // handle.
        HostFileRecord record{};
        record.dataHandle = data;
        HostPicture host;
        EXPECT_EQ(ImportGR(0, &record, &host.picture, nullptr) == 0, c.succeeds);
        // The host's data block is never handed back or deleted as a picture.
        EXPECT_NE(host.picture.metafile, data);
        EXPECT_EQ(GlobalSize(data), c.data.size());
        EXPECT_EQ(ZpGlobalLockCount(data), 0);
        if (c.succeeds) {
            EXPECT_EQ(host.picture.unitsPerInch, 200);
            EXPECT_EQ(GetObjectType(host.picture.metafile), DWORD(OBJ_ENHMETAFILE));
        }
        // The data block belongs to the host in success and failure alike, so the test frees it
        // itself.
        GlobalFree(data);
    }
}

TEST_F(EntryPointsTest, ImportCBReadsTheHostsData) {
    const Bytes gdf = SmallGdf(0, 0, 1000, 500);
    // This holds a pointer into gdf and not a copy, so gdf has to outlive the import.
    DlHostData hostData{gdf.data(), int32_t(gdf.size())};
    HostFileRecord record = FileRecord("host picture");
    HostPicture host;
    EXPECT_EQ(ImportCB(0, &record, &host.picture, nullptr, 0, &hostData), 0);
    EXPECT_EQ(host.picture.unitsPerInch, 200);
    EXPECT_NE(host.picture.metafile, nullptr);
}

TEST_F(EntryPointsTest, TheFiltersOptionRecordTravelsThroughTheHostsOptionBlock) {
    const Bytes gdf = SmallGdf(0, 0, 1000, 500);
    DlHostData hostData{gdf.data(), int32_t(gdf.size())};
    // The named file does not exist, so an import that succeeds below can only have read the data
    // passed through the option record.
    HostFileRecord record = FileRecord(files.Path() + "/not-there.gdf");

    // ImportCB stores its input data in the record, which goes back to the
    // host's block, also when the conversion fails.
    OptionBlock block;
    HostPicture first;
    DlHostData empty{nullptr, 0};
    EXPECT_NE(ImportCB(0, &record, &first.picture, block.Get(), 0, &empty), 0);
    FilterOptionRecord stored{};
    // Request 43 reads the record into the output argument; request 42, used further down, writes
    // it from the input argument.
    ASSERT_EQ(DlOptionRequest(block.Get(), 43, kOptionRecordSize, nullptr, &stored, 0), 0);
    // The record carries the caller's own pointer, so the address itself is compared.
    EXPECT_EQ(stored.inputData, &empty);

    // A record that the host's block already holds is used as it comes.
    FilterOptionRecord withData{};
    withData.inputData = &hostData;
    withData.inputParam = 9;
    ASSERT_EQ(DlOptionRequest(block.Get(), 42, kOptionRecordSize, &withData, nullptr, 0), 0);
    HostPicture second;
    // ImportGR has no parameter for host data. Success shows that it took the record from the
    // block, and the later read shows that it put input data and parameter back unchanged.
    EXPECT_EQ(ImportGR(0, &record, &second.picture, block.Get()), 0);
    EXPECT_EQ(second.picture.unitsPerInch, 200);
    ASSERT_EQ(DlOptionRequest(block.Get(), 43, kOptionRecordSize, nullptr, &stored, 0), 0);
    EXPECT_EQ(stored.inputData, &hostData);
    EXPECT_EQ(stored.inputParam, 9);
}

TEST_F(EntryPointsTest, GetFilterInfoMakesAnOptionBlockForTheHost) {
    struct Case {
        const char *what;
        bool refusingProfile;
        uint8_t option40;
    };
    // A refused setup changes only option 40, from 255 to 0; the call still returns 2 and still
    // hands over a block.
    const Case cases[] = {{"setup made", false, 255}, {"setup refused", true, 0}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        TempDir windowsForCase;
        ZpSetWindowsDirectory(windowsForCase.Path().c_str());
        if (c.refusingProfile) windowsForCase.Write(OwnProfileName(), std::string("[vx_gdf]\n"));
        const size_t blocksBefore = ZpLiveGlobalBlocks();
        void *handle = nullptr;
        EXPECT_EQ(GetFilterInfo(0, 0, &handle, 0), 2);
        // Ownership passes to the test here, ahead of the assertions, so the block is freed even
        // if one of them ends the test.
        OptionBlock block(handle);
        ASSERT_NE(block.Get(), nullptr);
        EXPECT_EQ(ZpLiveGlobalBlocks(), blocksBefore + 1);
        EXPECT_EQ(ZpGlobalLockCount(block.Get()), 0);
        uint8_t option40 = 0;
        DlOptionRequest(block.Get(), 40, 1, nullptr, &option40, 0);
        EXPECT_EQ(option40, c.option40);
    }

    const size_t blocksBefore = ZpLiveGlobalBlocks();
    // With nowhere to store the handle the call returns 0 and must not leave a block that nobody
    // could free.
    EXPECT_EQ(GetFilterInfo(0, 0, nullptr, 0), 0);
    EXPECT_EQ(ZpLiveGlobalBlocks(), blocksBefore);
}

TEST_F(EntryPointsTest, GetFilterPrefLeavesNothingBehind) {
    OptionBlock block;
    const size_t blocksBefore = ZpLiveGlobalBlocks();
    GetFilterPref(0, nullptr, nullptr, 0);
    GetFilterPref(0, nullptr, block.Get(), 0);
    // Written after the first two calls, so those run with a setup that can be made and only the
    // last one meets the refusal.
    RefusingProfile();
    GetFilterPref(0, nullptr, block.Get(), 0);
    EXPECT_EQ(ZpLiveGlobalBlocks(), blocksBefore);
    EXPECT_EQ(ZpGlobalLockCount(block.Get()), 0);
}

}  // namespace
