// Shared pieces of the robustness tests: bounded conversions of hostile
// input and the check that their result is one of the filter's statuses.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "support/conversion.h"
#include "support/gdf_writer.h"

namespace robust {

using zt::ByteString;

// A conversion of hostile input that no single step should take longer than:
// ten seconds, three times that in the sanitizer build, whose checks slow
// the largest inputs (a recording of up to the 1 GiB memory limit, traced)
// about that much.
#if defined(__SANITIZE_ADDRESS__)
inline constexpr std::chrono::seconds kConversionBudget{30};
#else
inline constexpr std::chrono::seconds kConversionBudget{10};
#endif

// The statuses ImportFile may end with: success and the codes of the filter.
bool IsOrdinaryStatus(int32_t status);

struct Outcome {
    int32_t result = 0;
    std::chrono::milliseconds elapsed{0};
    size_t records = 0;         // drawing calls and status calls recorded
    bool pictureEnded = false;  // the picture, when one was begun, was ended
    bool pictureBegun = false;
    bool traced = false;        // with `trace`: the trace player wrote it all
};

// One conversion through zt::Convert, from a memory block or from a file;
// with `trace`, its recording is played into the trace as well (written
// nowhere), and `elapsed` counts both.
Outcome ConvertHostile(const ByteString &gdf, bool fromMemoryBlock = true, bool trace = false);

// One conversion without recording the drawing calls, for inputs whose
// recording would be too large to keep; counts the status callback calls.
struct QuietOutcome {
    int32_t result = 0;
    std::chrono::milliseconds elapsed{0};
    int64_t statusCalls = 0;
};
// With asHostData the input comes as the host's data (the setup block's
// input-data word), else in a memory block.
QuietOutcome ConvertQuietly(const ByteString &gdf, bool asHostData = false);

// The input written where a failing test can point to it, and a short hex
// dump of its start, for turning a finding into a regression file.
std::string Describe(const ByteString &gdf, const std::string &what);

}  // namespace robust
