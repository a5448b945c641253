// Runs conversions the way the converter does: a setup from CreateSetup, an
// ImportRequest whose status callback records every call into the capture,
// ImportFile, DestroySetup. The recorded drawing calls and status calls come
// back interleaved, in the order they happened.
//
//   zt::Conversion c = zt::Convert(gdf.Bytes());
//   EXPECT_EQ(c.result, 0);
//   EXPECT_THAT(c.OrderLines(), ElementsAre("DlPolyline 2 0 0 100 100"));
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "zrecording/capture.h"
#include "zrecording/recording.h"
#include "zared/zared.h"

namespace zt {

struct ConvertOptions {
    std::string profile;  // profileName of CreateSetup; empty: none
    std::string mode;     // modeName of CreateSetup; empty: none
    // The status callback's answer to each call (kind, code); null answers 0.
    std::function<int32_t(int32_t kind, int32_t code)> answer;
    // Input through the PictureResult's memory block and an empty inputName.
    bool fromMemoryBlock = false;
    // Called right before ImportFile, after the helper's own set-up (for
    // failure hooks that count allocations).
    std::function<void()> beforeImport;
};

struct Conversion {
    int32_t result = 0;                // what ImportFile returned
    qzgdi::Recording recording;        // drawing calls and Status events interleaved
    PictureResult picture{};           // as the library left it; its metafile is already deleted

    // Every trace line, Status lines included, then "Result R".
    std::vector<std::string> TraceLines() const;
    // The lines the orders made: after the picture set-up (after the first
    // DlSetFillStyle that follows "DlSetPalette 0 81 ...") up to but excluding
    // DlEndPicture, without progress lines "Status 0 0 ..." and the
    // confirmation that answers one.
    std::vector<std::string> OrderLines() const;
};

Conversion Convert(const std::vector<uint8_t> &gdf, const ConvertOptions &options = {});
Conversion ConvertFile(const std::string &path, const ConvertOptions &options = {});

// What the helper's status callback is given as callbackData: where it
// records each call, and the answer (null answers 0).
struct StatusSink {
    qzgdi::Capture *capture = nullptr;
    std::function<int32_t(int32_t kind, int32_t code)> answer;
};

// The status callback the helper installs; callbackData is the address of a
// StatusSink (or 0: record nothing, answer 0). For tests that build their own request.
int32_t ZARED_CALL RecordingStatusCallback(intptr_t callbackData, int32_t kind, int32_t code, int32_t value1,
                                           int32_t value2, int32_t severity, int32_t *messageArguments);

// Trace lines of a recording (no Result line) and the order lines within them.
std::vector<std::string> TraceLinesOf(qzgdi::RecordSpan recording);
// A recording of its own, holding a copy of `records`.
qzgdi::Recording CopyOf(qzgdi::RecordSpan records);
// A device attached to `capture` at once, as if its output were.
DrawingDevice CapturedDevice(qzgdi::Capture &capture);
std::vector<std::string> OrderLinesOf(const std::vector<std::string> &traceLines);

}  // namespace zt
