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

// Inputs whose fault is not mended yet live in awaiting-fix/ (out of the
// fuzzers' seeds too), replayed only by the disabled test below until it is;
// then they move up into the folder. Open now:
// - render/images-called-by-segments-sanitizer-time.bin (found by
//   render_fuzzer in an hour's campaign): 6 kB whose segments call large
//   images again and again, on a 256 x 256 page; 1-2 s through the target in
//   a release build, about 13 s under the sanitizers (over 10 s in the
//   optimised fuzz build under load): the image rows the file never supplies
//   are recorded, up to the memory limit, and then sampled by each player.
// - pattern-areas-called-1000-times-ps-time.gdf: 6 kB whose one segment of
//   eight pattern-filled areas, each the whole page, is called 1000 times.
//   The host's metafile of it takes 8 s in a release build and over two
//   minutes under the sanitizers (every run of dots a polygon, 3 GB of
//   metafile), its PostScript about 50 s (600 MB); gdfconv bounds both with
//   --timeout and --max-output (tests/gdfconv/limits_test.cpp).
std::vector<std::filesystem::path> Inputs(bool awaitingFix) {
    std::vector<std::filesystem::path> inputs;
    std::error_code missing;  // an empty awaiting-fix/ is not kept
    for (const auto &entry :
         std::filesystem::directory_iterator(awaitingFix ? kFolder / "awaiting-fix" : kFolder, missing)) {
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

TEST(RegressionTest, EveryRecordedInputConverts) { Replay(Inputs(false)); }

// The findings of the other fuzz targets, in a folder named after each
// (under `folder`), are replayed through the target itself: each must finish
// within the budget and leave no global block behind.
void ReplayThroughTheTargets(const std::filesystem::path &folder) {
    struct Target {
        const char *folder;
        int (*run)(const uint8_t *, size_t);
    };
    const Target targets[] = {
        {"entry", fuzz::EntryTarget},
        {"profile", fuzz::ProfileTarget},
        {"segments", fuzz::SegmentsTarget},
        {"containers", fuzz::ContainersTarget},
#if defined(ZARED_FUZZ_RENDER_TARGET)
        {"render", fuzz::RenderTarget},
#endif
    };
    for (const Target &target : targets) {
        std::vector<std::filesystem::path> inputs;
        std::error_code missing;  // awaiting-fix/ keeps only the targets with findings open
        for (const auto &entry : std::filesystem::directory_iterator(folder / target.folder, missing)) {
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

TEST(RegressionTest, EveryRecordedInputOfTheOtherTargetsRuns) { ReplayThroughTheTargets(kFolder); }

// Disabled: the inputs of awaiting-fix/, when there are any, fail them.
TEST(RegressionTest, DISABLED_InputsAwaitingFix) { Replay(Inputs(true)); }
TEST(RegressionTest, DISABLED_InputsOfTheOtherTargetsAwaitingFix) { ReplayThroughTheTargets(kFolder / "awaiting-fix"); }

}  // namespace
}  // namespace robust
