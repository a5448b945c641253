// Conversions cut short at every point: a stop asked for after any order,
// or memory refused at any allocation, in the middle of images, segment
// calls, areas and pushed attributes. Each ends with an ordinary status,
// ends the picture it began and leaves no memory block behind.
#include <gtest/gtest.h>

#include "robustness/robustness.h"
#include "robustness/sample_pictures.h"
#include "zplatform/testing.h"
#include "zared/zared_status.h"

namespace robust {
namespace {

// Prefixes take in whole families of samples, while the last two must match by their full name; a
// new sample under either prefix joins all three tests by itself.
std::vector<SamplePicture> Pictures() {
    std::vector<SamplePicture> chosen;
    for (const SamplePicture &picture : SamplePictures()) {
        if (picture.name.rfind("sample-images", 0) == 0 || picture.name.rfind("sample-structure", 0) == 0 ||
            picture.name == "sample-areas-integer" || picture.name == "sample-text-float") {
            chosen.push_back(picture);
        }
    }
    return chosen;
}

// What a conversion leaves once it returns; begun and ended are read from its trace, not from its
// status.
struct Cut {
    int32_t result;
    bool begun, ended;
    size_t leftBlocks;
};

// Takes the options by value, so forcing the memory block input leaves the caller's copy alone.
Cut ConvertCut(const ByteString &gdf, zt::ConvertOptions options) {
    options.fromMemoryBlock = true;
    const size_t before = ZpLiveGlobalBlocks();
    const zt::Conversion conversion = zt::Convert(gdf, options);
    // Both refusals outlive the conversion, so they are lifted here, before the trace is read and
    // the next round starts.
    ZpFailGlobalAllocAfter(-1);
    ZpFailLocalAllocAfter(-1);
    // Unsigned difference: fewer blocks than before would wrap to a huge number and fail the zero
    // check too.
    Cut cut{conversion.result, false, false, ZpLiveGlobalBlocks() - before};
    for (const std::string &line : zt::TraceLinesOf(conversion.recording)) {
        if (line.rfind("DlBeginPicture", 0) == 0) cut.begun = true;
        if (line == "DlEndPicture") cut.ended = true;
    }
    return cut;
}

void ExpectClean(const Cut &cut, const std::string &what) {
    EXPECT_TRUE(IsOrdinaryStatus(cut.result)) << what << ": status " << cut.result;
    // A conversion cut before its picture began passes; only begun without ended fails.
    EXPECT_TRUE(!cut.begun || cut.ended) << what;
    EXPECT_EQ(cut.leftBlocks, 0u) << what;
}

TEST(FailurePathTest, StopAskedAfterAnyOrder) {
    for (const SamplePicture &picture : Pictures()) {
        for (int stopAt = 1; stopAt <= 40; ++stopAt) {
            int progressCalls = 0;
            zt::ConvertOptions options;
            options.answer = [&](int32_t kind, int32_t code) {
                // The count rises only on calls with kind 0 and code 0. With stopAt 3 the first
                // two get 0, the third gets 1 and later ones 0 again.
                return kind == 0 && code == 0 && ++progressCalls == stopAt ? 1 : 0;
            };
            ExpectClean(ConvertCut(picture.bytes, options), picture.name + " stopped at order " + std::to_string(stopAt));
        }
    }
}

TEST(FailurePathTest, GlobalMemoryRefusedAtAnyAllocation) {
    for (const SamplePicture &picture : Pictures()) {
        for (int skip = 0; skip < 30; ++skip) {
            zt::ConvertOptions options;
            // Armed in the hook, so that blocks allocated before it use up none of the skip count.
            options.beforeImport = [skip] { ZpFailGlobalAllocAfter(skip); };
            const Cut cut = ConvertCut(picture.bytes, options);
            ExpectClean(cut, picture.name + " without global memory after " + std::to_string(skip) + " blocks");
            // The first block is the interpreter record: the hook is reached.
            if (skip == 0) {
                EXPECT_EQ(cut.result, ZARED_STATUS_NO_MEMORY) << picture.name;
            }
        }
    }
}

TEST(FailurePathTest, LocalMemoryRefusedAtAnyAllocation) {
    for (const SamplePicture &picture : Pictures()) {
        for (int skip = 0; skip < 30; ++skip) {
            zt::ConvertOptions options;
            // Local memory is refused here, yet the leftover check still counts global blocks.
            options.beforeImport = [skip] { ZpFailLocalAllocAfter(skip); };
            ExpectClean(ConvertCut(picture.bytes, options),
                        picture.name + " without local memory after " + std::to_string(skip) + " blocks");
        }
    }
}

}  // namespace
}  // namespace robust
