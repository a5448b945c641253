// The readers of containers off the host, on containers made here.
#include <gtest/gtest.h>

#include <filesystem>

#include "corpus/pictures.h"
#include "support/container_writer.h"
#include "support/files.h"
#include "zhost/containers.h"

namespace host_test {
namespace {

using namespace zhost;
using namespace zt;

ByteString FileBytes(const std::filesystem::path &path) {
    const std::string text = zt::ReadFile(path);
    return ByteString(text.begin(), text.end());
}

// Gives the bytes as fixed-length records hold them, the last one filled up with zeros. The
// division rounds up to whole records: with lrecl 80, 100 bytes become (100 + 79) / 80 = 2
// records, so 160 bytes, while 80 bytes stay 80 and none stay none. lrecl must not be 0.
ByteString PaddedTo(ByteString bytes, size_t lrecl) {
    bytes.resize((bytes.size() + lrecl - 1) / lrecl * lrecl, 0);
    return bytes;
}

TEST(Containers, NoFileOfTheCorpusOrTheSamplesIsTakenForOne) {
    size_t files = 0;
    // directory_iterator does not go down into subfolders, so only files directly in these two
    // folders are tried.
    for (const char *folder : {"tests/corpus", "samples"})
        for (const auto &entry : std::filesystem::directory_iterator(std::filesystem::path(ZARED_SOURCE_DIR) / folder)) {
            if (entry.path().extension() != ".gdf") continue;
            ++files;
            const Container container = OpenContainer(FileBytes(entry.path()));
            EXPECT_EQ(container.kind, Container::Kind::None) << entry.path();
        }
    // Without this the test would also pass if the folders held no GDF files and the loop checked
    // nothing.
    EXPECT_GT(files, 10u);
}

TEST(Containers, RecordsWithDescriptorWordsGiveThePictureBack) {
    for (const corpus::Picture &picture : corpus::Pictures())
        for (const bool blocked : {false, true})
            for (const size_t recordSize : {1u, 7u, 255u, 300u, 32000u}) {
                const Container container = OpenContainer(WithDescriptorWords(picture.bytes, recordSize, blocked, 3));
                ASSERT_EQ(container.kind, Container::Kind::Records) << picture.name << " " << recordSize;
                EXPECT_EQ(container.failure, "");
                EXPECT_EQ(container.description, blocked ? "records with descriptor words, RECFM VB"
                                                         : "records with descriptor words, RECFM V");
                ASSERT_EQ(container.members.size(), 1u);
                EXPECT_EQ(container.members[0].bytes, picture.bytes) << picture.name << " " << recordSize;
            }
}

TEST(Containers, AChainThatBreaksSaysWhere) {
    const ByteString picture = corpus::Pictures()[0].bytes;
    // Each record is a descriptor word of 4 bytes and 10 bytes of picture, so records begin at
    // bytes 0, 14 and 28. The third is the one damaged below, so the reader has to follow two good
    // records before it meets the fault.
    ByteString records = WithDescriptorWords(picture, 10, false);
    struct Case {
        const char *what;
        ByteString bytes;
        std::string words;
    };
    ByteString lying = records, zero = records, cut = records;
    // The length is big-endian and counts its own descriptor word: 14 is 0x000E, and with 0x7F as
    // its high byte it becomes 0x7F0E, the 32526 in the expected message.
    lying[28] = 0x7F;  // the third record's length
    zero[28] = 0, zero[29] = 0;
    // Three bytes are fewer than a descriptor word, so the cut falls inside the last record. Where
    // that is depends on the picture's size, so the expected words give no number.
    cut.resize(cut.size() - 3);
    for (const Case &one : {Case{"a length that lies", lying, "the record at byte 28 claims 32526 bytes"},
                            Case{"a length of 0", zero, "a record claims a length of 0 at byte 28"},
                            Case{"cut", cut, "cut short at byte"}}) {
        const Container container = OpenContainer(one.bytes);
        // A broken chain is still recognised as records; the damage shows in failure, not in kind.
        ASSERT_EQ(container.kind, Container::Kind::Records) << one.what;
        EXPECT_NE(container.failure.find(one.words), std::string::npos) << one.what << ": " << container.failure;
    }
}

TEST(Containers, ASequentialDataSetIsItsRecords) {
    for (const corpus::Picture &picture : corpus::Pictures())
        for (const bool variable : {false, true})
            for (const size_t segment : {253u, 30u}) {
                XmitLayout layout;
                layout.variable = variable;
                layout.segmentData = segment;
                layout.lrecl = variable ? 255 : 80;
                const Container container = OpenContainer(XmitSequential(picture.bytes, layout));
                ASSERT_EQ(container.kind, Container::Kind::Transmit);
                EXPECT_EQ(container.failure, "");
                EXPECT_FALSE(container.partitioned);
                ASSERT_EQ(container.members.size(), 1u);
                // Fixed records as stored: the zeros of the last one too.
                EXPECT_EQ(container.members[0].bytes, variable ? picture.bytes : PaddedTo(picture.bytes, 80))
                    << picture.name;
                EXPECT_NE(container.description.find(variable ? "RECFM VB" : "RECFM FB 80"), std::string::npos)
                    << container.description;
            }
}

// Members for the library tests: up to five pictures, one of them with two aliases, a large member
// and one that is no picture. The corpus must hold at least two pictures, since members[1] is
// given the aliases. The list is not in order of name: LARGE and NOTGDF come after the PIC
// members.
std::vector<Member> LibraryMembers() {
    const std::vector<corpus::Picture> pictures = corpus::Pictures();
    std::vector<Member> members;
    for (size_t i = 0; i < pictures.size() && i < 5; ++i)
        members.push_back({"PIC" + std::to_string(i), {}, pictures[i].bytes});
    members[1].aliases = {"OTHER", "ZLAST"};
    // Larger than one track: many blocks.
    ByteString large;
    for (const corpus::Picture &picture : pictures) large.insert(large.end(), picture.bytes.begin(), picture.bytes.end());
    members.push_back({"LARGE", {}, large});
    members.push_back({"NOTGDF", {}, ByteString(100, 0x40)});
    return members;
}

TEST(Containers, ALibraryGivesEveryMemberByName) {
    const std::vector<Member> members = LibraryMembers();
    for (const bool variable : {false, true})
        for (const size_t segment : {253u, 41u}) {
            XmitLayout layout;
            layout.variable = variable;
            layout.segmentData = segment;
            layout.lrecl = variable ? 200 : 80;
            layout.blockSize = variable ? 1000 : 800;
            const Container container = OpenContainer(XmitLibrary(members, layout));
            ASSERT_EQ(container.kind, Container::Kind::Transmit);
            EXPECT_EQ(container.failure, "");
            EXPECT_TRUE(container.partitioned);
            // The aliases must not be counted as members of their own; they belong to the member
            // they name.
            ASSERT_EQ(container.members.size(), members.size());
            for (const Member &expected : members) {
                // Looked up by name, so the test does not depend on the order in which the reader
                // lists the members.
                const auto found = std::find_if(container.members.begin(), container.members.end(),
                                                [&](const ContainerMember &m) { return m.name == expected.name; });
                ASSERT_NE(found, container.members.end()) << expected.name;
                EXPECT_EQ(found->aliases, expected.aliases) << expected.name;
                // Only variable records keep a member's exact length. In the fixed library the 100
                // bytes of NOTGDF come back as 160.
                EXPECT_EQ(found->bytes, variable ? expected.bytes : PaddedTo(expected.bytes, 80)) << expected.name;
            }
        }
}

// Having no members is a valid state of a library and must stay distinct from damage, so failure
// has to be empty.
TEST(Containers, AnEmptyLibraryHoldsNoMembers) {
    const Container container = OpenContainer(XmitLibrary({}));
    EXPECT_EQ(container.kind, Container::Kind::Transmit);
    EXPECT_TRUE(container.partitioned);
    EXPECT_EQ(container.failure, "");
    EXPECT_TRUE(container.members.empty());
}

TEST(Containers, TruncationAtEveryControlRecordIsDamage) {
    const std::vector<Member> members = LibraryMembers();
    for (const ByteString &xmit : {XmitLibrary(members), XmitSequential(corpus::Pictures()[0].bytes)}) {
        const std::vector<size_t> offsets = ControlRecordOffsets(xmit);
        ASSERT_GE(offsets.size(), 4u);
        for (const size_t offset : offsets) {
            // A cut at 0 would leave no bytes at all, so nothing could tell what the file was.
            if (offset == 0) continue;
            // One cut falls just before the control record, where all that remains is whole
            // segments, and one inside it. The first shows that a missing control record is damage
            // even when no segment is broken.
            for (const size_t cut : {offset, offset + 3}) {
                const ByteString part(xmit.begin(), xmit.begin() + std::ptrdiff_t(cut));
                const Container container = OpenContainer(part);
                EXPECT_EQ(container.kind, Container::Kind::Transmit);
                EXPECT_NE(container.failure, "") << "cut at " << cut;
                EXPECT_LE(container.members.size(), members.size());
            }
        }
    }
}

TEST(Containers, LengthsThatLieAreDamageNotACrash) {
    const ByteString xmit = XmitLibrary(LibraryMembers(), {.segmentData = 60});
    // Every length byte of the segments, in turn, set to 0, 1 and 255.
    for (size_t at = 0, segments = 0; at < xmit.size() && xmit[at] >= 2; at += xmit[at], ++segments) {
        // Tries segments 0, 7, 14 and so on; each try copies and reads the whole library three
        // times.
        if (segments % 7 != 0) continue;
        for (const uint8_t lie : {0, 1, 255}) {
            ByteString bad = xmit;
            bad[at] = lie;
            const Container container = OpenContainer(bad);
            // The first segment needs 8 bytes for its header and the six letters of INMR01.
            // Claiming fewer, the file need not be recognised as TRANSMIT, so no failure is asked
            // for; opening it must still return.
            if (at == 0 && lie < 8) continue;
            EXPECT_NE(container.failure, "") << "segment at " << at << " claiming " << int(lie);
        }
    }
}

// Containers made to claim far more than they hold: each is damage, read in
// a moment, holding no more than the input.
TEST(Containers, HostileContainersStayWithinTheirBytes) {
    const ByteString picture = corpus::Pictures()[0].bytes;
    // The INMR01 of a TRANSMIT file: a text unit claiming 65535 values.
    ByteString claims = {8 + 4 + 2, 0xE0, 0xC9, 0xD5, 0xD4, 0xD9, 0xF0, 0xF1, 0x00, 0x42, 0xFF, 0xFF, 0x00, 0x01};
    // The segment itself ends after 14 bytes, so it has no room for the 65535 values it claims.
    claims.resize(80, 0x40);
    // Blocks whose records claim past the block, and past the file.
    ByteString nested = WithDescriptorWords(picture, 20, true, 4);
    // The block's descriptor word takes 4 bytes and the first record 4 + 20, so the second
    // record's length is at byte 28. With 0x7F as its high byte it claims at least 32512 bytes.
    nested[28] = 0x7F;  // the second record of the first block
    ByteString zeroRecord = WithDescriptorWords(picture, 20, false);
    // There is no block descriptor here, so the second record begins at 4 + 20 = 24. A length of 0
    // would keep a reader that trusts it at the same place for ever.
    zeroRecord[24] = 0, zeroRecord[25] = 0;
    // A library whose directory names many members of no data.
    std::vector<Member> many;
    for (int i = 0; i < 20000; ++i) many.push_back({std::string("M").append(std::to_string(i)), {}, {}});
    ByteString library = XmitLibrary(many);
    for (const ByteString *hostile : {&claims, &nested, &zeroRecord, &library}) {
        const Container container = OpenContainer(*hostile);
        size_t held = 0;
        for (const ContainerMember &member : container.members) held += member.bytes.size();
        // The sum over the members is what counts: many entries must not add up to more bytes than
        // the input has.
        EXPECT_LE(held, hostile->size());
        // The library is well formed, only large, so it alone need not report a failure.
        if (hostile != &library) {
            EXPECT_NE(container.failure, "");
        }
    }
    // Members without data are still listed, all 20000 of them.
    EXPECT_EQ(OpenContainer(library).members.size(), many.size());
}

}  // namespace
}  // namespace host_test
