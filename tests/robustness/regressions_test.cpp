// Replays every input in regressions/: each once crashed, hung or ran far
// too long. Each must convert with an ordinary status and end the picture it
// began; converted and played into the trace, within the budget.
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

// An input whose fault is not mended yet is kept out of this folder (and the
// fuzzers' seeds) until it is, so that these tests hold.
std::vector<std::filesystem::path> Inputs() {
    std::vector<std::filesystem::path> inputs;
    for (const auto &entry : std::filesystem::directory_iterator(kFolder)) {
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
            const Outcome outcome = ConvertHostile(gdf, fromMemoryBlock, true);
            EXPECT_TRUE(IsOrdinaryStatus(outcome.result)) << path.filename() << ": status " << outcome.result;
            EXPECT_TRUE(outcome.traced) << path.filename();
            EXPECT_LT(outcome.elapsed, kConversionBudget) << path.filename();
            EXPECT_TRUE(!outcome.pictureBegun || outcome.pictureEnded) << path.filename();
        }
    }
}

TEST(RegressionTest, EveryRecordedInputConverts) { Replay(Inputs()); }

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

}  // namespace
}  // namespace robust
