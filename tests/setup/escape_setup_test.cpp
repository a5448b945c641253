// EscapeSetup on a setup block and on a host option block.
#include <gtest/gtest.h>

#include <cstring>

#include "qzgdi/dl.h"
#include "setup_fixture.h"
#include "zplatform/testing.h"

namespace setup_test {
namespace {

// The codes that move a whole FilterOptionRecord out of an option block and into it. The record is
// passed as the output argument for reading and as the input argument for writing.
constexpr int32_t kReadRecord = 43;
constexpr int32_t kWriteRecord = 42;

// Holds one handle of each kind that EscapeSetup takes, a setup block and an option block, so the
// tests can compare how the same codes act on both.
class EscapeSetupTest : public ::testing::Test {
protected:
    void SetUp() override {
        ZpSetWindowsDirectory(windows.Path().c_str());
        optionBlock = DlCreateOptionBlock(0, 0, 0, 0);
        ASSERT_NE(optionBlock, nullptr);
        // The setup is made along with the fixture's members. ASSERT cannot be used in a
        // constructor, so the check is made here.
        ASSERT_TRUE(setup);
    }
    void TearDown() override {
        // TearDown also runs when an ASSERT in SetUp has failed, so the option block may still be
        // null.
        if (optionBlock != nullptr) GlobalFree(optionBlock);
        ZpSetWindowsDirectory(nullptr);
    }

    FilterOptionRecord BlockRecord() const {
        FilterOptionRecord record{};
        EXPECT_EQ(DlOptionRequest(optionBlock, kReadRecord, kOptionRecordSize, nullptr, &record, 0), 0);
        return record;
    }

    TempDir windows;
    SetupHandle setup{CreateSetup(nullptr, nullptr, nullptr, 0)};
    void *optionBlock = nullptr;
};

TEST_F(EscapeSetupTest, InputCodesStoreIntoTheSetupBlocksRecord) {
    int marker = 0;
    int32_t param = 0x12345678;
    // Code 81 stores the pointer that it is given, while code 82 stores the number the pointer
    // leads to. That is why inputData is compared with an address and inputParam with a value.
    EXPECT_EQ(EscapeSetup(setup.Handle(), 81, 4, &marker, nullptr, 0), 0);
    EXPECT_EQ(EscapeSetup(setup.Handle(), 82, 4, &param, nullptr, 0), 0);
    auto block = setup.Block();
    EXPECT_EQ(block->optionArea.inputData, &marker);
    EXPECT_EQ(block->optionArea.inputParam, 0x12345678);
    EXPECT_EQ(ZpGlobalLockCount(setup.Handle()), 0);

    // Any other size leaves the record as it is.
    int32_t other = 5;
    EXPECT_EQ(EscapeSetup(setup.Handle(), 81, 2, &other, nullptr, 0), 0);
    EXPECT_EQ(EscapeSetup(setup.Handle(), 82, 8, &other, nullptr, 0), 0);
    // The size is right here but there is no input, which leaves the record alone too.
    EXPECT_EQ(EscapeSetup(setup.Handle(), 82, 4, nullptr, nullptr, 0), 0);
    // Block returns a copy, so it has to be fetched again to see what the later calls did.
    block = setup.Block();
    EXPECT_EQ(block->optionArea.inputData, &marker);
    EXPECT_EQ(block->optionArea.inputParam, 0x12345678);
}

TEST_F(EscapeSetupTest, InputCodesOnAnOptionBlockGoThroughItsRecord) {
    FilterOptionRecord start{};
    // These values are markers. Storing one field means reading the record, changing it and
    // writing it back, and the markers show that the other fields survive: the 7 and the reserved
    // bytes 0 and 15.
    start.inputParam = 7;
    start.reserved[0] = 0xAB;
    start.reserved[15] = 0xCD;
    ASSERT_EQ(DlOptionRequest(optionBlock, kWriteRecord, kOptionRecordSize, &start, nullptr, 0), 0);

    int marker = 0;
    EXPECT_EQ(EscapeSetup(optionBlock, 81, 4, &marker, nullptr, 0), 0);
    FilterOptionRecord record = BlockRecord();
    EXPECT_EQ(record.inputData, &marker);
    EXPECT_EQ(record.inputParam, 7);
    EXPECT_EQ(record.reserved[0], 0xAB);
    EXPECT_EQ(record.reserved[15], 0xCD);

    int32_t param = -3;
    EXPECT_EQ(EscapeSetup(optionBlock, 82, 4, &param, nullptr, 0), 0);
    record = BlockRecord();
    EXPECT_EQ(record.inputData, &marker);
    EXPECT_EQ(record.inputParam, -3);

    // Size 2: nothing stored and nothing forwarded, the record goes back as read.
    int32_t other = 99;
    EXPECT_EQ(EscapeSetup(optionBlock, 81, 2, &other, nullptr, 0), 0);
    record = BlockRecord();
    EXPECT_EQ(record.inputData, &marker);
    EXPECT_EQ(record.inputParam, -3);
    int32_t forwarded = 0;
    // Asks the option block directly, past EscapeSetup. Had the code been passed on, its value
    // could turn up here instead of the 0.
    DlOptionRequest(optionBlock, 81, 4, nullptr, &forwarded, 0);
    EXPECT_EQ(forwarded, 0);
    EXPECT_EQ(ZpGlobalLockCount(optionBlock), 0);
}

TEST_F(EscapeSetupTest, OtherCodesAreForwardedToTheOptionBlock) {
    const uint8_t on = 255;
    EXPECT_EQ(EscapeSetup(optionBlock, 40, 1, const_cast<uint8_t *>(&on), nullptr, 0), 0);
    uint8_t read = 0;
    EXPECT_EQ(EscapeSetup(optionBlock, 40, 1, nullptr, &read, 0), 0);
    EXPECT_EQ(read, 255);
    uint8_t direct = 0;
    // The direct request returns the same 255, so EscapeSetup keeps no copy of its own for such
    // codes.
    DlOptionRequest(optionBlock, 40, 1, nullptr, &direct, 0);
    EXPECT_EQ(direct, 255);
    EXPECT_EQ(ZpGlobalLockCount(optionBlock), 0);
}

TEST_F(EscapeSetupTest, ANullHandleAnswersZero) {
    int marker = 0;
    // Code 81 is one that EscapeSetup handles itself and 40 one that it forwards. The null handle
    // has to be caught for both.
    EXPECT_EQ(EscapeSetup(nullptr, 81, 4, &marker, nullptr, 0), 0);
    EXPECT_EQ(EscapeSetup(nullptr, 40, 1, &marker, nullptr, 0), 0);
}

}  // namespace
}  // namespace setup_test
