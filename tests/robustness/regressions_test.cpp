// Replays every input in regressions/: each once crashed, hung or ran far
// too long. Each must convert with an ordinary status, within the budget,
// and end the picture it began.
#include <gtest/gtest.h>

#include <filesystem>
#include <algorithm>

#include "robustness/robustness.h"
#include "support/files.h"

namespace robust {
namespace {

const std::filesystem::path kFolder = std::filesystem::path(ZARED_SOURCE_DIR) / "tests" / "robustness" / "regressions";

// Every recorded input, in name order.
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
            const Outcome outcome = ConvertHostile(gdf, fromMemoryBlock);
            EXPECT_TRUE(IsOrdinaryStatus(outcome.result)) << path.filename() << ": status " << outcome.result;
            EXPECT_LT(outcome.elapsed, kConversionBudget) << path.filename();
            EXPECT_TRUE(!outcome.pictureBegun || outcome.pictureEnded) << path.filename();
        }
    }
}

TEST(RegressionTest, EveryRecordedInputConverts) { Replay(Inputs()); }

}  // namespace
}  // namespace robust
