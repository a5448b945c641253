/*
 * Runs possibly broken picture bytes through the converter and reports the result, the time taken
 * and a few facts for the tests to judge. One route goes through the test support's conversion and
 * searches its recording for the start and end of the picture; the other calls ImportFile
 * directly, counts the callbacks and can pass the bytes as host data. Neither judges the status
 * itself: callers pass it to the status check, and describe a failing input with a helper that
 * also saves it to disk.
 */
#include "robustness/robustness.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <streambuf>
#include <variant>

#include "setup/SetupBlock.h"
#include "zared/zared.h"
#include "zplayers/trace.h"
#include "zplatform/win32.h"

using namespace zared;

namespace robust {
namespace {

// A stream's end that takes everything and keeps nothing.
struct Discard final : std::streambuf {
    // Returning eof would mark the stream as failed, so not_eof turns an eof argument into another
    // value.
    int_type overflow(int_type c) override { return traits_type::not_eof(c); }
    std::streamsize xsputn(const char *, std::streamsize size) override { return size; }
};

using Clock = std::chrono::steady_clock;

std::chrono::milliseconds Since(Clock::time_point start) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start);
}

// callbackData must hold the address of a live int64_t. Answering 0 lets the conversion go on.
int32_t ZARED_CALL CountingCallback(intptr_t callbackData, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t *) {
    ++*reinterpret_cast<int64_t *>(callbackData);
    return 0;
}

}  // namespace

// The -1 that ConvertQuietly gives when it cannot set up its input is not in the list, so it fails
// this check too.
bool IsOrdinaryStatus(int32_t status) {
    switch (status) {
    case 0:
    case 7:
    case 9:
    case 14:
    case 27:
    case 61:
    case -23:
        return true;
    default:
        return false;
    }
}

Outcome ConvertHostile(const ByteString &gdf, bool fromMemoryBlock, bool trace) {
    zt::ConvertOptions options;
    options.fromMemoryBlock = fromMemoryBlock;
    const auto start = Clock::now();
    const zt::Conversion conversion = zt::Convert(gdf, options);
    Outcome outcome;
    if (trace) {
        Discard discard;
        std::ostream out(&discard);
        outcome.traced = qzgdi::WriteTrace(conversion.recording, out);
    }
    // The time includes writing the trace when one is asked for, but not the search through the
    // records below.
    outcome.elapsed = Since(start);
    outcome.result = conversion.result;
    outcome.records = conversion.recording.size();
    for (const qzgdi::Record &record : conversion.recording) {
        if (std::holds_alternative<qzgdi::rec::BeginPicture>(record)) outcome.pictureBegun = true;
        const auto *bare = std::get_if<qzgdi::rec::Bare>(&record);
        if (bare != nullptr && bare->which == qzgdi::Marker::EndPicture) outcome.pictureEnded = true;
    }
    return outcome;
}

QuietOutcome ConvertQuietly(const ByteString &gdf, bool asHostData) {
    QuietOutcome outcome;
    // An empty input still gets a block of one byte, so there is a handle to pass on.
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, gdf.empty() ? 1 : gdf.size());
    if (block == nullptr) {
        ADD_FAILURE() << "no memory block for the input";
        outcome.result = -1;
        return outcome;
    }
    if (void *data = GlobalLock(block)) {
        if (!gdf.empty()) std::memcpy(data, gdf.data(), gdf.size());
        GlobalUnlock(block);
    }
    void *setup = CreateSetup(nullptr, nullptr, nullptr, 0);
    if (setup == nullptr) {
        GlobalFree(block);
        ADD_FAILURE() << "CreateSetup gave no setup";
        outcome.result = -1;
        return outcome;
    }
    OutputDescriptor output{};
    output.callback = CountingCallback;
    output.callbackData = reinterpret_cast<intptr_t>(&outcome.statusCalls);
    ImportRequest request{};
    request.setupHandle = setup;
    request.output = &output;
    // This points into the caller's bytes without copying them, so both must outlive the import.
    // The setup block that refers to it is destroyed before this function returns.
    DlHostData hostData{gdf.data(), int32_t(gdf.size())};
    if (asHostData) {
        if (auto *setupBlock = static_cast<SetupBlock *>(GlobalLock(setup))) {
            setupBlock->optionArea.inputData = &hostData;
            GlobalUnlock(setup);
        }
        request.importFlags = 5;
    } else {
        output.picture.metafile = block;
    }

    const auto start = Clock::now();
    outcome.result = ImportFile(0, "", "", asHostData ? "/nonexistent-zared-robust/host-data.gdf" : "", &request);
    outcome.elapsed = Since(start);
    DestroySetup(setup);
    // The import may have replaced the handle with a metafile of its own, which is deleted here.
    // The input block is excluded because it is freed just below, as plain memory.
    if (output.picture.metafile != nullptr && output.picture.metafile != block) {
        DeleteEnhMetaFile(output.picture.metafile);
    }
    GlobalFree(block);
    return outcome;
}

std::string Describe(const ByteString &gdf, const std::string &what) {
    // The process id keeps test programs running side by side apart, and the counter separates
    // calls within one. Each call leaves a file behind.
    static std::atomic<int> counter{0};
    const std::filesystem::path path = std::filesystem::temp_directory_path() /
                                       ("robust-finding-" + std::to_string(getpid()) + "-" +
                                        std::to_string(counter++) + ".gdf");
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char *>(gdf.data()), std::streamsize(gdf.size()));
    std::string text = what + " (" + std::to_string(gdf.size()) + " bytes, kept in " + path.string() + "):";
    char hex[4];
    // Only the first 96 bytes are shown; the saved file has them all. Each takes three characters,
    // such as " 0A", which with the closing NUL fills hex exactly.
    for (size_t i = 0; i < gdf.size() && i < 96; ++i) {
        std::snprintf(hex, sizeof hex, " %02X", gdf[i]);
        text += hex;
    }
    if (gdf.size() > 96) text += " ...";
    return text;
}

}  // namespace robust
