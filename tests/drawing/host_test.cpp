// The host side: option blocks, the preferences dialog, the status display and
// the path helpers.
#include <array>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "qzgdi/dl.h"
#include "zplatform/testing.h"
#include "zplatform/win32.h"

namespace {

// Exercises the calls a host makes around a conversion. The option block tests share a fixture
// that creates one block for each test, sends requests to it through Write and Read, then frees it
// with plain GlobalFree and checks that the number of live global blocks is back where it started.
// The status tests open a display, report to it and read the result by ending it. The path test
// chains DlGetDirectory and DlAppendPath, where the pointer returned by the first is where the
// second starts writing.
class OptionBlockTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Counted before the block exists, so that TearDown compares against a state without it.
        liveBefore_ = ZpLiveGlobalBlocks();
        block_ = DlCreateOptionBlock(0, 0, 0, 0);
        ASSERT_NE(block_, nullptr);
    }
    void TearDown() override {
        // GlobalFree returns null on success and the handle on failure. It has to come before the
        // count is compared, because block_ is itself one of the live blocks.
        EXPECT_EQ(GlobalFree(block_), nullptr);
        EXPECT_EQ(ZpLiveGlobalBlocks(), liveBefore_) << "the host's GlobalFree frees everything";
    }

    // A request with an input pointer and a null output pointer is a write; Read passes them the
    // other way round. Both return the status of DlOptionRequest, where 0 is success.
    int32_t Write(int32_t code, int32_t size, const void *data) {
        return DlOptionRequest(block_, code, size, data, nullptr, 0);
    }
    int32_t Read(int32_t code, int32_t size, void *out) { return DlOptionRequest(block_, code, size, nullptr, out, 0); }

    size_t liveBefore_ = 0;
    void *block_ = nullptr;
};

TEST_F(OptionBlockTest, OptionsTheFilterUsesRoundTrip) {
    int16_t refuse = -1;
    EXPECT_EQ(Read(4, 2, &refuse), 0);
    // refuse starts at -1, so a 0 here shows that the read wrote both bytes.
    EXPECT_EQ(refuse, 0) << "unset options read as zeros";

    const uint8_t flag = 255;
    EXPECT_EQ(Write(40, 1, &flag), 0);
    const int32_t statusOption = 0x01020304;
    EXPECT_EQ(Write(26, 4, &statusOption), 0);
    uint8_t record[32];
    for (int i = 0; i < 32; ++i) record[i] = uint8_t(i + 1);
    EXPECT_EQ(Write(42, 24, record), 0);

    int32_t statusBack = 0;
    EXPECT_EQ(Read(26, 4, &statusBack), 0);
    EXPECT_EQ(statusBack, statusOption);
    // Only one byte is stored under code 40. The nines make it visible whether the read fills in
    // the rest or leaves the caller's bytes alone.
    uint8_t flagBack[4] = {9, 9, 9, 9};
    EXPECT_EQ(Read(40, 4, flagBack), 0);
    EXPECT_EQ(flagBack[0], 255);
    EXPECT_EQ(flagBack[1], 0) << "a longer read is zero-filled";

    // The option record: code 42 writes, code 43 reads back what 42 wrote.
    uint8_t recordBack[32];
    std::memset(recordBack, 0xEE, sizeof recordBack);
    EXPECT_EQ(Read(43, 32, recordBack), 0);
    EXPECT_EQ(std::memcmp(recordBack, record, 24), 0);
    EXPECT_EQ(recordBack[24], 0);

    // The wider record of 64-bit builds fits, and rewriting replaces.
    EXPECT_EQ(Write(42, 32, record), 0);
    EXPECT_EQ(Read(43, 32, recordBack), 0);
    EXPECT_EQ(std::memcmp(recordBack, record, 32), 0);
    // Before this write, byte 2 of the record is 3. Reading 0 there afterwards shows that a
    // shorter value leaves no tail of the longer one it replaces.
    const uint8_t shorter[2] = {7, 7};
    EXPECT_EQ(Write(42, 2, shorter), 0);
    EXPECT_EQ(Read(43, 32, recordBack), 0);
    EXPECT_EQ(recordBack[1], 7);
    EXPECT_EQ(recordBack[2], 0);
}

TEST_F(OptionBlockTest, BadRequestsAreRefusedWithoutHarm) {
    const uint8_t data[40] = {};
    uint8_t out[40];
    // A write carries 1 to 32 bytes: 0, 33 and -1 are refused here, and the round trip test stores
    // 32. A read may ask for 0 bytes, but not for a negative number.
    EXPECT_NE(Write(1, 0, data), 0);
    EXPECT_NE(Write(1, 33, data), 0);
    EXPECT_NE(Write(1, -1, data), 0);
    EXPECT_NE(Read(1, -1, out), 0);
    EXPECT_EQ(Read(1, 0, out), 0);
    // With neither an input nor an output pointer the request is an error, not an empty success.
    EXPECT_NE(DlOptionRequest(block_, 1, 4, nullptr, nullptr, 0), 0);
    // The table fills up, then refuses new codes but still replaces old ones.
    int32_t stored = 0;
    while (Write(1000 + stored, 1, data) == 0 && stored < 10000) ++stored;
    // stored counts the new codes accepted from 1000 upwards. The limit of 10000 ends the loop
    // even if the table never refuses, and the second check then fails.
    EXPECT_GT(stored, 5);
    EXPECT_LT(stored, 10000);
    EXPECT_EQ(Write(1000, 1, data), 0);
}

TEST_F(OptionBlockTest, AnythingButAnOptionBlockIsRefused) {
    uint8_t out[4];
    const uint8_t data[4] = {1, 2, 3, 4};
    EXPECT_NE(DlOptionRequest(nullptr, 4, 2, nullptr, out, 0), 0);
    int local = 0;
    EXPECT_NE(DlOptionRequest(&local, 4, 2, nullptr, out, 0), 0) << "not a global block";

    // A setup block begins with its own magic word.
    HGLOBAL setup = GlobalAlloc(GHND, 4096);
    ASSERT_NE(setup, nullptr);
    auto *magic = static_cast<uint32_t *>(GlobalLock(setup));
    *magic = 0xFFEEDDCC;
    // Unlocked before the requests, so that the lock count checked below can only come from them.
    GlobalUnlock(setup);
    EXPECT_NE(DlOptionRequest(setup, 42, 4, data, nullptr, 0), 0);
    EXPECT_NE(DlOptionRequest(setup, 43, 4, nullptr, out, 0), 0);
    EXPECT_EQ(ZpGlobalLockCount(setup), 0) << "left unlocked";
    magic = static_cast<uint32_t *>(GlobalLock(setup));
    EXPECT_EQ(*magic, 0xFFEEDDCCu) << "left untouched";
    GlobalUnlock(setup);
    GlobalFree(setup);

    // Eight bytes, cleared by GHND, are a real global block but no option block. The size or the
    // contents must give it away.
    HGLOBAL small = GlobalAlloc(GHND, 8);
    EXPECT_NE(DlOptionRequest(small, 4, 2, nullptr, out, 0), 0);
    GlobalFree(small);
    // No request in this test went to block_, so this checks that creation leaves its block
    // unlocked.
    EXPECT_EQ(ZpGlobalLockCount(block_), 0);
}

TEST(OptionBlockCreation, FailsCleanlyWithoutMemory) {
    const size_t before = ZpLiveGlobalBlocks();
    // With 0 the allocation inside the creation call fails. The setting outlives the call, so it
    // is put back to -1 before anything else allocates.
    ZpFailGlobalAllocAfter(0);
    EXPECT_EQ(DlCreateOptionBlock(0, 0, 0, 0), nullptr);
    ZpFailGlobalAllocAfter(-1);
    EXPECT_EQ(ZpLiveGlobalBlocks(), before);
}

// Fails the running test at the moment it is called, so the test that passes it has no counter to
// look at afterwards.
int32_t ZARED_CALL CountingEdit(intptr_t, intptr_t, intptr_t) {
    ADD_FAILURE() << "no dialog: the edit callback is never called";
    return 0;
}

TEST(PreferencesTest, ShowsNothingAndReturnsZero) {
    void *block = DlCreateOptionBlock(0, 0, 0, 0);
    EXPECT_EQ(DlShowPreferences(block, nullptr, nullptr, CountingEdit, 2, "GDF Import"), 0);
    EXPECT_EQ(DlShowPreferences(nullptr, nullptr, nullptr, nullptr, 2, nullptr), 0);
    GlobalFree(block);
}

// The result is the code of the first call with kind 3 and a nonzero code: {3, 14} followed by {3,
// 7} gives 14. {2, 61} has another kind and {3, 0} has no code, so they leave the result at 0.
TEST(StatusDisplayTest, GivesBackTheFirstFailureReported) {
    const struct {
        const char *what;
        std::vector<std::array<int32_t, 2>> calls;  // kind, code
        int16_t result;
    } cases[] = {
        {"nothing reported", {}, 0},
        {"progress and successes only", {{0, -1}, {0, 0}, {2, 61}, {3, 0}}, 0},
        {"first failure wins", {{0, -1}, {3, 14}, {3, 7}, {0, 0}}, 14},
        {"negative status", {{3, -23}}, -23},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        intptr_t context = DlBeginImportStatus(nullptr, "GDF Import", "a.gdf", 0, 0x8000001, 0);
        ASSERT_NE(context, 0);
        int32_t arguments[10] = {};
        for (const auto &call : c.calls) {
            EXPECT_EQ(DlDefaultCallback(context, call[0], call[1], 0, 100, 0, arguments), 0) << "never asks to stop";
        }
        EXPECT_EQ(DlEndImportStatus(context), c.result);
        EXPECT_EQ(DlEndImportStatus(context), 0) << "an ended display is gone";
        // A late failure report to the ended context is accepted with 0, like one to a null
        // context, so callers need not guard against it.
        EXPECT_EQ(DlDefaultCallback(context, 3, 5, 0, 0, 0, nullptr), 0);
    }
    EXPECT_EQ(DlDefaultCallback(0, 3, 5, 0, 0, 0, nullptr), 0);
    EXPECT_EQ(DlEndImportStatus(0), 0);
}

TEST(StatusDisplayTest, DisplaysAreIndependent) {
    intptr_t first = DlBeginImportStatus(nullptr, "t", "a", 0, 0, 0);
    intptr_t second = DlBeginImportStatus(nullptr, "t", "b", 0, 0, 0);
    ASSERT_NE(first, second);
    // Only the second display gets a failure. Ending the first one first would show a result kept
    // in common.
    DlDefaultCallback(second, 3, 27, 0, 0, 0, nullptr);
    EXPECT_EQ(DlEndImportStatus(first), 0);
    EXPECT_EQ(DlEndImportStatus(second), 27);
}

// The capacity includes the terminating null: "/usr/lib/" has 9 characters, so it fits in 10 bytes
// and not in 9. The directory keeps its final slash, and a path without a slash gives an empty
// string.
TEST(PathTest, DirectoryPartAndAppendedNameNeverOverrun) {
    const struct {
        const char *path;
        size_t capacity;
        const char *directory;  // null: does not fit
    } cases[] = {
        {"/usr/lib/zared32.oro", 260, "/usr/lib/"},
        {"/zared32.oro", 260, "/"},
        {"zared32.oro", 260, ""},
        {"dir/", 260, "dir/"},
        {"/usr/lib/zared32.oro", 10, "/usr/lib/"},
        {"/usr/lib/zared32.oro", 9, nullptr},
        {"", 1, ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.path);
        char buffer[300];
        // The fill makes a write past the capacity visible. The largest capacity, 260, keeps the
        // checked byte inside the 300 of the buffer.
        std::memset(buffer, 'Z', sizeof buffer);
        char *end = DlGetDirectory(buffer, c.capacity, c.path);
        if (c.directory == nullptr) {
            EXPECT_EQ(end, nullptr);
        } else {
            ASSERT_NE(end, nullptr);
            EXPECT_STREQ(buffer, c.directory);
            // The returned pointer is at the terminating null, which is where a name can be
            // appended.
            EXPECT_EQ(end, buffer + std::strlen(c.directory));
        }
        EXPECT_EQ(buffer[c.capacity], 'Z') << "nothing written past the capacity";
    }
    char tiny[1];
    EXPECT_EQ(DlGetDirectory(tiny, 0, "/a/b"), nullptr);
    EXPECT_EQ(DlGetDirectory(nullptr, 10, "/a/b"), nullptr);
    EXPECT_EQ(DlGetDirectory(tiny, 1, nullptr), nullptr);

    char path[24];
    std::memset(path, 'Z', sizeof path);
    char *end = DlGetDirectory(path, 12, "/etc/zared/x");
    ASSERT_NE(end, nullptr);
    // "/etc/zared/" has 11 characters, so 12 - 11 leaves 1 byte, taken by the terminating null.
    const size_t room = 12 - size_t(end - path);  // 1 byte left: only an empty name fits
    EXPECT_EQ(DlAppendPath(end, room, "a"), -1);
    EXPECT_STREQ(path, "/etc/zared/") << "nothing written when it does not fit";
    // "zared.INI" needs 9 characters and a null, 10 bytes. room + 8 is 9 and is refused; room + 9
    // is 10 and fits. The result ends at byte 21 of the 24 in path.
    EXPECT_EQ(DlAppendPath(end, room + 8, "zared.INI"), -1);
    EXPECT_EQ(DlAppendPath(end, room + 9, "zared.INI"), 0);
    EXPECT_STREQ(path, "/etc/zared/zared.INI");
    EXPECT_EQ(DlAppendPath(nullptr, 10, "a"), -1);
    EXPECT_EQ(DlAppendPath(end, 10, nullptr), -1);
}

}  // namespace
