/*
 * Stores options in one set shared by the whole process and reads them back by handle. The set
 * comes into being with the first stored option, and clearing it makes the old handle invalid.
 * Values are counted bytes, not strings, so the tests check sizes as well as contents.
 */
#include "zplatform/optutil.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

// Clearing on both sides keeps a test from seeing options left by an earlier one, or leaving its
// own behind.
struct OptionSetTest : ::testing::Test {
    void SetUp() override { UTClearOptions(); }
    void TearDown() override { UTClearOptions(); }
};

TEST_F(OptionSetTest, SetOptionsAreCopiedOut) {
    EXPECT_EQ(UTGetGlobalOptionSet(), nullptr);
    // The temporary-directory option: 8 bytes of its own, then the text.
    char value[8 + 13] = "12345678/var/scratch";
    ASSERT_EQ(UTSetOption(UT_OPTION_TEMP_DIRECTORY, value, sizeof value), 0);
    std::memset(value, 0, sizeof value);  // the set holds a copy
    HANDLE set = UTGetGlobalOptionSet();
    ASSERT_NE(set, nullptr);

    char buffer[264];
    DWORD size = sizeof buffer;
    ASSERT_EQ(UTGetOption(set, UT_OPTION_TEMP_DIRECTORY, buffer, &size), 0);
    // 8 leading bytes, 12 characters of path and the NUL make 21.
    EXPECT_EQ(size, 21u);
    EXPECT_STREQ(buffer + 8, "/var/scratch");

    // Setting again replaces the value and keeps the set.
    ASSERT_EQ(UTSetOption(UT_OPTION_TEMP_DIRECTORY, "abc", 4), 0);
    EXPECT_EQ(UTGetGlobalOptionSet(), set);
    size = sizeof buffer;
    ASSERT_EQ(UTGetOption(set, UT_OPTION_TEMP_DIRECTORY, buffer, &size), 0);
    EXPECT_EQ(size, 4u);
    EXPECT_STREQ(buffer, "abc");
}

TEST_F(OptionSetTest, MissingOptionsSetsAndSmallBuffersAreRefused) {
    char buffer[4] = "###";
    DWORD size = sizeof buffer;
    EXPECT_NE(UTGetOption(nullptr, UT_OPTION_TEMP_DIRECTORY, buffer, &size), 0);

    ASSERT_EQ(UTSetOption(1, "0123456789", 10), 0);
    HANDLE set = UTGetGlobalOptionSet();
    size = sizeof buffer;
    EXPECT_NE(UTGetOption(set, 2, buffer, &size), 0);
    EXPECT_NE(UTGetOption(set, 1, buffer, &size), 0);  // 10 bytes do not fit in 4
    // A refused read still reports the size needed, so a caller can retry with a larger buffer;
    // the buffer itself keeps its old contents.
    EXPECT_EQ(size, 10u);
    EXPECT_STREQ(buffer, "###");
    EXPECT_NE(UTGetOption(set, 1, buffer, nullptr), 0);
    EXPECT_NE(UTSetOption(3, nullptr, 5), 0);

    UTClearOptions();
    EXPECT_EQ(UTGetGlobalOptionSet(), nullptr);
    size = 64;
    char big[64];
    EXPECT_NE(UTGetOption(set, 1, big, &size), 0);  // the old set's handle is stale
    ASSERT_EQ(UTSetOption(1, "x", 1), 0);
    // The new set must not reuse the old handle's value, or a stale handle would reach the new
    // options.
    EXPECT_NE(UTGetGlobalOptionSet(), set);
}

}  // namespace
