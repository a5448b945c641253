// Seeded mutations of valid pictures: whatever the bytes, a conversion
// returns in bounded time with one of the filter's statuses, and a picture
// that was begun is ended.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <array>
#include <random>

#include "robustness/robustness.h"
#include "robustness/sample_pictures.h"
#include "support/files.h"

namespace robust {
namespace {

struct Named {
    std::string name;
    ByteString bytes;
};

// The sample pictures and the committed GDF corpus.
std::vector<Named> ValidPictures() {
    std::vector<Named> pictures;
    for (const SamplePicture &picture : SamplePictures()) pictures.push_back({picture.name, picture.bytes});
    const std::filesystem::path corpus = std::filesystem::path(ZARED_SOURCE_DIR) / "tests" / "corpus";
    std::vector<std::filesystem::path> files;
    for (const auto &entry : std::filesystem::directory_iterator(corpus)) {
        if (entry.path().extension() == ".gdf") files.push_back(entry.path());
    }
    std::sort(files.begin(), files.end());
    for (const auto &file : files) pictures.push_back({"corpus/" + file.filename().string(), zt::ReadBytes(file)});
    return pictures;
}

// Converts one mutant and checks what every conversion must do.
void ExpectSound(const ByteString &gdf, const std::string &what, bool fromMemoryBlock = true) {
    const Outcome outcome = ConvertHostile(gdf, fromMemoryBlock);
    if (!IsOrdinaryStatus(outcome.result)) {
        ADD_FAILURE() << "status " << outcome.result << " for " << Describe(gdf, what);
    }
    if (outcome.elapsed > kConversionBudget) {
        ADD_FAILURE() << outcome.elapsed.count() << " ms for " << Describe(gdf, what);
    }
    if (outcome.pictureBegun && !outcome.pictureEnded) {
        ADD_FAILURE() << "picture begun but not ended for " << Describe(gdf, what);
    }
}

class MutationTest : public ::testing::Test {
public:
    std::vector<Named> pictures_ = ValidPictures();
    std::mt19937 random_{20261222};

    size_t Below(size_t n) { return std::uniform_int_distribution<size_t>(0, n - 1)(random_); }
    uint8_t AnyByte() { return uint8_t(std::uniform_int_distribution<int>(0, 255)(random_)); }
    // The high byte of an image size: small, or negative.
    uint8_t SizeByte() { return std::array<uint8_t, 4>{0x00, 0x01, 0x80, 0xFF}[Below(4)]; }
};

TEST_F(MutationTest, ValidPicturesConvertCleanly) {
    for (const Named &picture : pictures_) {
        const Outcome outcome = ConvertHostile(picture.bytes);
        EXPECT_EQ(outcome.result, 0) << picture.name;
        EXPECT_TRUE(outcome.pictureBegun && outcome.pictureEnded) << picture.name;
        // The same picture as host data is read order by order like the
        // memory block, not refused as missing input.
        const QuietOutcome fromHost = ConvertQuietly(picture.bytes, true);
        EXPECT_EQ(fromHost.result, 0) << picture.name;
        EXPECT_EQ(fromHost.statusCalls, ConvertQuietly(picture.bytes).statusCalls) << picture.name;
    }
}

TEST_F(MutationTest, FlippedBytes) {
    for (const Named &picture : pictures_) {
        for (int round = 0; round < 40; ++round) {
            ByteString mutant = picture.bytes;
            const size_t flips = 1 + Below(4);
            for (size_t i = 0; i < flips; ++i) mutant[Below(mutant.size())] ^= uint8_t(1 + Below(255));
            ExpectSound(mutant, picture.name + " with flipped bytes", round % 8 != 0);
        }
    }
}

TEST_F(MutationTest, FlippedBytesAsHostData) {
    for (const Named &picture : pictures_) {
        for (int round = 0; round < 10; ++round) {
            ByteString mutant = picture.bytes;
            mutant[Below(mutant.size())] ^= uint8_t(1 + Below(255));
            const QuietOutcome outcome = ConvertQuietly(mutant, true);
            EXPECT_TRUE(IsOrdinaryStatus(outcome.result)) << Describe(mutant, picture.name + " as host data");
            EXPECT_LT(outcome.elapsed, kConversionBudget) << Describe(mutant, picture.name + " as host data");
        }
    }
}

TEST_F(MutationTest, TruncatedAtEveryLength) {
    for (const Named &picture : pictures_) {
        if (picture.bytes.size() > 200) continue;
        for (size_t length = 0; length < picture.bytes.size(); ++length) {
            const ByteString cut(picture.bytes.begin(), picture.bytes.begin() + std::ptrdiff_t(length));
            ExpectSound(cut, picture.name + " cut to " + std::to_string(length), length % 16 != 0);
        }
    }
}

// Lengths of 255 written over or inserted anywhere: orders then claim more
// data than they have, or swallow the orders after them.
TEST_F(MutationTest, LengthsOf255) {
    for (const Named &picture : pictures_) {
        for (int round = 0; round < 30; ++round) {
            ByteString mutant = picture.bytes;
            const size_t at = Below(mutant.size());
            if (round % 2 == 0) {
                mutant[at] = 0xFF;
            } else {
                mutant.insert(mutant.begin() + std::ptrdiff_t(at), 0xFF);
            }
            ExpectSound(mutant, picture.name + " with a 255 at " + std::to_string(at));
        }
    }
}

// Pieces of one picture spliced into another: orders of one coordinate
// format read in the other, segments and images cut apart.
TEST_F(MutationTest, SplicedPictures) {
    for (int round = 0; round < 200; ++round) {
        const ByteString &head = pictures_[Below(pictures_.size())].bytes;
        const ByteString &tail = pictures_[Below(pictures_.size())].bytes;
        ByteString mutant(head.begin(), head.begin() + std::ptrdiff_t(Below(head.size())));
        mutant.insert(mutant.end(), tail.begin() + std::ptrdiff_t(Below(tail.size())), tail.end());
        ExpectSound(mutant, "spliced pictures");
    }
}

// Orders of the structural kinds with random data dropped into pictures:
// segment begins, ends and calls, pushes and pops, image orders of any size,
// area brackets, section openings.
TEST_F(MutationTest, StructuralOrdersInserted) {
    const std::vector<std::function<ByteString(MutationTest &)>> makers = {
        [](MutationTest &t) { return ByteString{0x70, 4, 'S', 'E', 'G', uint8_t('0' + t.Below(3))}; },
        [](MutationTest &t) { return ByteString{0x07, 4, 'S', 'E', 'G', uint8_t('0' + t.Below(3))}; },
        [](MutationTest &) { return ByteString{0x71, 0}; },
        [](MutationTest &) { return ByteString{0x3F, 0}; },
        [](MutationTest &t) { return ByteString{uint8_t(0x40 | (t.Below(0x40) & 0x37)), t.AnyByte(), t.AnyByte()}; },
        // Images of any shape up to 511 x 511 pixels, negative and empty ones
        // among them (the cost of far larger ones is tried elsewhere).
        [](MutationTest &t) {
            return zt::Join({{0xD1, 10, 0, 1, 0, 1, 0, 0}, {t.SizeByte(), t.AnyByte(), t.SizeByte(), t.AnyByte()}});
        },
        [](MutationTest &t) { return zt::Join({{0x91, 6, 0, 0}, {t.SizeByte(), t.AnyByte(), t.SizeByte(), t.AnyByte()}}); },
        [](MutationTest &t) {
            const auto length = uint8_t(t.Below(256));
            ByteString row(2 + size_t(length), 0xA5);
            row[0] = 0x92;
            row[1] = length;
            return row;
        },
        [](MutationTest &) { return ByteString{0x93, 0}; },
        [](MutationTest &) { return ByteString{0x0C, 1}; },
        [](MutationTest &) { return ByteString{0x68, 0xC0}; },
        [](MutationTest &) { return ByteString{0x60, 0}; },
        [](MutationTest &t) { return ByteString{0x02, 0x02, uint8_t(1 + t.Below(2))}; },
    };
    for (int round = 0; round < 400; ++round) {
        ByteString mutant = pictures_[Below(pictures_.size())].bytes;
        const size_t insertions = 1 + Below(6);
        for (size_t i = 0; i < insertions; ++i) {
            const ByteString piece = makers[Below(makers.size())](*this);
            mutant.insert(mutant.begin() + std::ptrdiff_t(Below(mutant.size() + 1)), piece.begin(), piece.end());
        }
        ExpectSound(mutant, "structural orders inserted");
    }
}

}  // namespace
}  // namespace robust
