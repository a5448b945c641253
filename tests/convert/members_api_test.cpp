// The C interface on libraries sent as TSO TRANSMIT files: the members
// listed, one converted by name, the first given by the ordinary calls.
#include <gtest/gtest.h>

#include <string>

#include "support/container_writer.h"
#include "support/files.h"
#include "zared/zared_convert.h"

namespace {

// Builds a three-member library in memory, lists it, converts a member by name and compares the
// result with the same picture converted alone. Further calls cover a missing name, a bare
// picture, a library cut short and an empty one. Lists and conversions are released by hand, after
// the last read of their names, bytes or failure text.
zt::ByteString Corpus(const std::string &name) {
    const std::string text = zt::ReadFile(std::string(ZARED_SOURCE_DIR) + "/tests/corpus/" + name + ".gdf");
    return zt::ByteString(text.begin(), text.end());
}

// SECOND stands before NOTGDF here, so a listing in name order differs from the order of writing.
std::vector<zt::Member> Library() {
    return {{"FIRST", {"ALIAS"}, Corpus("showcase")}, {"SECOND", {}, Corpus("lines-integer")},
            {"NOTGDF", {}, zt::ByteString(90, 0x40)}};
}

TEST(MembersApi, ListsTheMembersAndConvertsOneByName) {
    const zt::ByteString xmit = zt::XmitLibrary(Library());
    ZaredMemberList list;
    ASSERT_EQ(ZaredListMembers(nullptr, xmit.data(), xmit.size(), &list), 0) << list.failure;
    ASSERT_EQ(list.count, 3);
    // In the directory's order, by name.
    EXPECT_STREQ(list.names[0], "FIRST");
    EXPECT_STREQ(list.names[1], "NOTGDF");
    EXPECT_STREQ(list.names[2], "SECOND");
    EXPECT_EQ(list.isGdf[0], 1);
    EXPECT_EQ(list.isGdf[1], 0);
    EXPECT_EQ(list.isGdf[2], 1);
    ZaredFreeMemberList(&list);

    ZaredConvertOptions options;
    ZaredDefaultConvertOptions(&options);
    options.format = ZARED_FORMAT_TRACE;
    ZaredConversion member, alone, first;
    // The lower-case name must find SECOND.
    ASSERT_EQ(ZaredConvertMember(nullptr, xmit.data(), xmit.size(), "second", &options, &member), 0) << member.failure;
    zt::ByteString padded = Library()[1].bytes;
    // Rounds the size up to whole 80-byte records and fills with zeros: 90 bytes become 160, and
    // 160 stay 160. The trace of the member is expected to equal that of the padded picture, not
    // of the bare one.
    padded.resize((padded.size() + 79) / 80 * 80, 0);
    ASSERT_EQ(ZaredConvertMemory(padded.data(), padded.size(), &options, &alone), 0);
    EXPECT_EQ(std::string(member.bytes, member.bytes + member.size), std::string(alone.bytes, alone.bytes + alone.size));

    // The ordinary call: the first member, with a problem saying there are more.
    ASSERT_EQ(ZaredConvertMemory(xmit.data(), xmit.size(), &options, &first), 0) << first.failure;
    bool told = false;
    // The note may stand anywhere among the problems, so all are searched.
    for (int32_t i = 0; i < first.problemCount; ++i)
        told |= std::string(first.problems[i].words).find("holds 3 members") != std::string::npos;
    EXPECT_TRUE(told);
    for (ZaredConversion *one : {&member, &alone, &first}) ZaredFreeConversion(one);

    ZaredConversion missing;
    // A failed conversion still carries its failure text, so it is freed like a good one.
    EXPECT_NE(ZaredConvertMember(nullptr, xmit.data(), xmit.size(), "NONE", &options, &missing), 0);
    EXPECT_NE(std::string(missing.failure).find("no member NONE"), std::string::npos) << missing.failure;
    ZaredFreeConversion(&missing);
}

TEST(MembersApi, WhatIsNoLibraryOrIsDamagedSaysSo) {
    const zt::ByteString picture = Corpus("showcase");
    ZaredMemberList list;
    EXPECT_NE(ZaredListMembers(nullptr, picture.data(), picture.size(), &list), 0);
    EXPECT_NE(std::string(list.failure).find("no library"), std::string::npos) << list.failure;
    ZaredFreeMemberList(&list);

    zt::ByteString cut = zt::XmitLibrary(Library());
    // Cuts at the start of the last control record, so that record is lost while the members
    // before it stay whole.
    cut.resize(zt::ControlRecordOffsets(cut).back());
    EXPECT_NE(ZaredListMembers(nullptr, cut.data(), cut.size(), &list), 0);
    // A failing call can still hand over a partial list, which has to be freed too.
    EXPECT_EQ(list.count, 3) << "the members read before the damage";
    EXPECT_NE(std::string(list.failure).find("INMR06"), std::string::npos) << list.failure;
    ZaredFreeMemberList(&list);

    const zt::ByteString empty = zt::XmitLibrary({});
    // A library without members is a success with count 0, unlike the bare picture above, which is
    // an error.
    EXPECT_EQ(ZaredListMembers(nullptr, empty.data(), empty.size(), &list), 0);
    EXPECT_EQ(list.count, 0);
    ZaredFreeMemberList(&list);
}

}  // namespace
