// Replays every input in regressions/: each once crashed, hung or ran far
// too long. Each must convert with an ordinary status, within the budget,
// and end the picture it began.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>

#include "robustness/robustness.h"
#include "support/files.h"
#include "targets.h"
#include "zplatform/testing.h"

namespace robust {
namespace {

const std::filesystem::path kFolder = std::filesystem::path(ZARED_SOURCE_DIR) / "tests" / "robustness" / "regressions";

// Inputs whose fault is not mended yet live in awaiting-fix/ (out of the
// fuzzers' seeds too), replayed only by the disabled test below until it is;
// then they move up into the folder. Open now:
// - segment-calls-of-large-images-memory.gdf (found by segments_fuzzer): 632
//   calls of segments that each begin a 9546 x 28564 one-bit image record the
//   image's rows again, some 10 GB and 15 s in all: the recording needs a
//   budget of its own (the filter's re-reading budget counts input bytes).
// - trace-of-large-images-time.gdf (found by gdf_fuzzer): converts within the
//   budget, but playing its recording into the trace takes 5 s and 2 GB
//   (12 s under the sanitizers, the fuzzer's time-out): the trace player's
//   cost for large images is still open.
std::vector<std::filesystem::path> Inputs(bool awaitingFix) {
    std::vector<std::filesystem::path> inputs;
    for (const auto &entry : std::filesystem::directory_iterator(awaitingFix ? kFolder / "awaiting-fix" : kFolder)) {
        if (entry.path().extension() == ".gdf") inputs.push_back(entry.path());
    }
    std::sort(inputs.begin(), inputs.end());
    return inputs;
}

void Replay(const std::vector<std::filesystem::path> &inputs) {
    for (const auto &path : inputs) {
        const ByteString gdf = zt::ReadBytes(path);
        ASSERT_FALSE(gdf.empty()) << path;
        for (bool fromMemoryBlock : {true, false}) {
            const Outcome outcome = ConvertHostile(gdf, fromMemoryBlock);
            EXPECT_TRUE(IsOrdinaryStatus(outcome.result)) << path.filename() << ": status " << outcome.result;
            EXPECT_LT(outcome.elapsed, kConversionBudget) << path.filename();
            EXPECT_TRUE(!outcome.pictureBegun || outcome.pictureEnded) << path.filename();
        }
    }
}

TEST(RegressionTest, EveryRecordedInputConverts) { Replay(Inputs(false)); }

// The findings of the other fuzz targets, in a folder named after each, are
// replayed through the target itself: each must finish within the budget and
// leave no global block behind.
TEST(RegressionTest, EveryRecordedInputOfTheOtherTargetsRuns) {
    struct Target {
        const char *folder;
        int (*run)(const uint8_t *, size_t);
    };
    const Target targets[] = {
        {"entry", fuzz::EntryTarget}, {"profile", fuzz::ProfileTarget}, {"segments", fuzz::SegmentsTarget}};
    for (const Target &target : targets) {
        std::vector<std::filesystem::path> inputs;
        for (const auto &entry : std::filesystem::directory_iterator(kFolder / target.folder)) {
            if (entry.is_regular_file() && entry.path().filename() != ".keep") inputs.push_back(entry.path());
        }
        std::sort(inputs.begin(), inputs.end());
        for (const auto &path : inputs) {
            SCOPED_TRACE(path.filename().string());
            const ByteString input = zt::ReadBytes(path);
            const size_t blocks = ZpLiveGlobalBlocks();
            const auto start = std::chrono::steady_clock::now();
            target.run(input.data(), input.size());
            EXPECT_LT(std::chrono::steady_clock::now() - start, kConversionBudget);
            EXPECT_EQ(ZpLiveGlobalBlocks(), blocks);
        }
    }
}

// Disabled while the faults of awaiting-fix/ are open: each of these inputs
// takes far longer than the budget today.
TEST(RegressionTest, DISABLED_InputsAwaitingFix) { Replay(Inputs(true)); }

}  // namespace
}  // namespace robust
