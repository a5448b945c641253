// The text-mode verdict: pictures of every kind sent through a text-mode
// transfer are refused, binary pictures never are, whole or damaged.
#include <gtest/gtest.h>

#include <random>

#include "corpus/pictures.h"
#include "host/pictures.h"
#include "support/text_transfer.h"
#include "zhost/gdf_scan.h"

namespace host_test {
namespace {

using zhost::JudgeTextMode;
using zhost::TextModeVerdict;
using zt::ByteString;
using zt::TextTransfer;

using LineEnds = TextTransfer::LineEnds;

// The number is the count of bytes between line ends; 0 goes with a line end after each order
// instead.
const std::vector<std::pair<std::string, TextTransfer>> &Transfers() {
    static const std::vector<std::pair<std::string, TextTransfer>> transfers = {
        {"CR LF every 80 bytes", {LineEnds::CrLf, 80}},
        {"LF every 80 bytes", {LineEnds::Lf, 80}},
        {"CR LF every 400 bytes", {LineEnds::CrLf, 400}},
        {"LF every 256 bytes", {LineEnds::Lf, 256}},
        {"CR LF per order", {LineEnds::CrLf, 0}},
        {"LF per order", {LineEnds::Lf, 0}},
    };
    return transfers;
}

// Gives the verdict as text, so a failed comparison prints a word. Callers compare it with a
// std::string, since two char pointers would be compared by address.
const char *Words(TextModeVerdict verdict) {
    switch (verdict) {
    case TextModeVerdict::None: return "none";
    case TextModeVerdict::Suspected: return "suspected";
    case TextModeVerdict::Refuse: return "refuse";
    }
    return "?";
}

class TextModeTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A skip in SetUp keeps the test body from running, so without a converter these tests
        // count as skipped, not failed.
        if (!zt::TextTransferAvailable()) GTEST_SKIP() << "no code page 037 converter on this system";
    }
};

// No miss is allowed here, unlike with the random pictures below.
TEST_F(TextModeTest, TheCorpusSentInTextModeIsRefusedInEveryTransfer) {
    for (const corpus::Picture &picture : corpus::Pictures())
        for (const auto &[name, transfer] : Transfers())
            EXPECT_EQ(Words(JudgeTextMode(zt::SendInTextMode(picture.bytes, transfer))), std::string("refuse"))
                << picture.name << ", " << name;
}

// At least 29 of 30 pictures of each kind, with 8 to 60 orders, and each
// transfer; short pictures of 3 to 7 orders as well.
TEST_F(TextModeTest, PicturesOfEveryKindSentInTextModeAreRefused) {
    // One generator with a fixed seed serves all the loops. A kind, transfer or range added in the
    // middle therefore changes the pictures made after it, and may change their counts.
    std::mt19937 random(18);
    for (const Kind &kind : Kinds()) {
        for (const auto &[name, transfer] : Transfers()) {
            for (const auto &[fewest, most] : {std::pair{8, 60}, std::pair{3, 7}}) {
                int refused = 0;
                for (int i = 0; i < 30; ++i) {
                    const int orders = std::uniform_int_distribution<int>(fewest, most)(random);
                    const ByteString binary = kind.make(random, orders);
                    // The comparison adds 1 or 0. Nine kinds, six transfers and two ranges make
                    // 108 batches of 30, each held to its own limit, so one weak kind is not
                    // hidden by the others.
                    refused += JudgeTextMode(zt::SendInTextMode(binary, transfer)) == TextModeVerdict::Refuse;
                }
                EXPECT_GE(refused, 29) << kind.name << " of " << fewest << " to " << most << " orders, " << name;
            }
        }
    }
}

// Cut short, a translated picture frames better undone, yet not to its end:
// a long stretch of orders is still refused, a short one only suspected.
TEST_F(TextModeTest, ATranslatedPictureCutShortIsSuspectedOrRefusedByWhatItHolds) {
    std::mt19937 random(5);
    const TextTransfer cardImages{LineEnds::CrLf, 80};
    int suspected = 0;
    for (int i = 0; i < 30; ++i) {
        // Eight lines of six points: three records, nine orders.
        zt::GdfWriter gdf;
        gdf.Header(0, 0, 1000, 1000);
        for (int line = 0; line < 8; ++line) {
            ByteString points;
            for (int p = 0; p < 6; ++p) {
                const ByteString point = gdf.Point(double(random() % 1000), double(random() % 1000));
                points.insert(points.end(), point.begin(), point.end());
            }
            gdf.Order(0xC1, points);
        }
        ByteString sent = zt::SendInTextMode(gdf.Bytes(), cardImages);
        // The cut comes after the transfer, so it is the translated bytes that stop short.
        sent.resize(sent.size() - 5);
        const TextModeVerdict verdict = JudgeTextMode(sent);
        // None is wrong for each of the 30. Of the other two verdicts, Suspected must come at
        // least 20 times, which leaves room for up to 10 refusals.
        EXPECT_NE(verdict, TextModeVerdict::None);
        suspected += verdict == TextModeVerdict::Suspected;
    }
    EXPECT_GE(suspected, 20);
    // The result rests on the first corpus picture being long enough when halved; putting a short
    // one first could change it.
    ByteString longer = zt::SendInTextMode(corpus::Pictures()[0].bytes, cardImages);
    longer.resize(longer.size() / 2);
    EXPECT_EQ(JudgeTextMode(longer), TextModeVerdict::Refuse);
    // What is no GDF, either way, is neither.
    const std::string notes = "Plain words, as any text file holds them.\r\nA second line.\r\n";
    EXPECT_EQ(JudgeTextMode(ByteString(notes.begin(), notes.end())), TextModeVerdict::None);
    EXPECT_EQ(JudgeTextMode(ByteString(100, 0x00)), TextModeVerdict::None);
}

// Cut anywhere, bytes flipped, short pictures: a binary picture is never
// taken for a transfer, nor suspected of one.
TEST_F(TextModeTest, BinaryPicturesWholeOrDamagedAreNeverTakenForATransfer) {
    std::mt19937 random(1018);
    std::vector<std::pair<std::string, ByteString>> pictures;
    for (const corpus::Picture &picture : corpus::Pictures()) pictures.push_back({picture.name, picture.bytes});
    for (const Kind &kind : Kinds())
        for (int i = 0; i < 20; ++i) {
            // Ten short pictures, then ten of 8 to 200 orders. A short one can be a header with
            // nothing after it.
            const int orders = i < 10 ? std::uniform_int_distribution<int>(1, 7)(random)
                                      : std::uniform_int_distribution<int>(8, 200)(random);
            pictures.push_back({kind.name + " of " + std::to_string(orders) + " orders", kind.make(random, orders)});
        }
    struct Damage {
        std::string name;
        // The bytes come by value, so each damage works on its own copy and the picture stays
        // whole for the next try.
        ByteString (*apply)(ByteString, std::mt19937 &);
    };
    const std::vector<Damage> damages = {
        {"whole", [](ByteString b, std::mt19937 &) { return b; }},
        {"cut", [](ByteString b, std::mt19937 &r) {
             // Keeps 1 to size - 1 bytes, so the result is never empty and never whole. The
             // picture must have two bytes or more.
             b.resize(std::uniform_int_distribution<size_t>(1, b.size() - 1)(r));
             return b;
         }},
        {"a byte flipped", [](ByteString b, std::mt19937 &r) {
             // XOR with 1 to 255 changes the byte for certain; with 0 the picture would stay
             // whole.
             b[std::uniform_int_distribution<size_t>(0, b.size() - 1)(r)] ^= uint8_t(1 + r() % 255);
             return b;
         }},
        {"bytes flipped", [](ByteString b, std::mt19937 &r) {
             // Offsets start at 2, so the first two bytes survive. Places may coincide and a new
             // value may equal the old, so fewer than four bytes can differ.
             for (int n = 0; n < 4; ++n) b[std::uniform_int_distribution<size_t>(2, b.size() - 1)(r)] = uint8_t(r());
             return b;
         }},
        {"cut and flipped", [](ByteString b, std::mt19937 &r) {
             // The write comes before the cut, so the changed byte may lie in the part cut away.
             // Here the first two bytes can be hit as well.
             b[std::uniform_int_distribution<size_t>(0, b.size() - 1)(r)] = uint8_t(r());
             b.resize(std::uniform_int_distribution<size_t>(1, b.size() - 1)(r));
             return b;
         }},
    };
    int judged = 0;
    for (const auto &[name, bytes] : pictures)
        for (const Damage &damage : damages)
            for (int i = 0; i < (damage.name == "whole" ? 1 : 40); ++i) {
                const ByteString damaged = damage.apply(bytes, random);
                ++judged;
                ASSERT_EQ(Words(JudgeTextMode(damaged)), std::string("none")) << name << ", " << damage.name;
            }
    // The 180 random pictures alone give 180 * 161 = 28980, so this fails if the loops above come
    // to judge little or nothing.
    EXPECT_GT(judged, 10000);
}

}  // namespace
}  // namespace host_test
