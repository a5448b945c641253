/*
 * Feeds GDF bytes to ImportFile and hands back what came out of it. Convert and ConvertFile turn
 * their input into either a file path or a global memory block, and both end in Run, which holds
 * the setup, the capture and the request for one conversion. Status calls find their way into the
 * capture through callbackData, the address of a StatusSink on Run's stack. The trace functions
 * then turn the copied records into text and cut out the part that the orders made.
 */
#include "support/conversion.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string_view>

#include "qzgdi/testing.h"
#include "zplayers/trace.h"
#include "zplatform/win32.h"

namespace zt {
namespace {

// A line shorter than the prefix is no error: substr stops at its end and the comparison fails.
bool StartsWith(std::string_view line, std::string_view prefix) { return line.substr(0, prefix.size()) == prefix; }

// A GDF file in the temporary directory for the length of one conversion.
class TemporaryInput {
public:
    explicit TemporaryInput(const std::vector<uint8_t> &bytes) {
        static std::atomic<int> counter{0};
        // The process id keeps test programs that run side by side apart, the counter the inputs
        // within one of them.
        path_ = std::filesystem::temp_directory_path() /
                ("zt-input-" + std::to_string(getpid()) + "-" + std::to_string(counter++) + ".gdf");
        // The stream is closed when the constructor ends, so the file is complete before Path()
        // reaches the import.
        std::ofstream out(path_, std::ios::binary);
        out.write(reinterpret_cast<const char *>(bytes.data()), std::streamsize(bytes.size()));
        if (!out) ADD_FAILURE() << "cannot write " << path_;
    }
    ~TemporaryInput() {
        // With an error code remove does not throw, which a destructor must not do.
        std::error_code ignored;
        std::filesystem::remove(path_, ignored);
    }
    TemporaryInput(const TemporaryInput &) = delete;
    TemporaryInput &operator=(const TemporaryInput &) = delete;
    std::string Path() const { return path_.string(); }

private:
    std::filesystem::path path_;
};

// A global memory block holding the GDF data, as a host hands it over.
class MemoryInput {
public:
    explicit MemoryInput(const std::vector<uint8_t> &bytes) {
        // Empty input still asks for one byte, so that there is a block to hand over; nothing is
        // copied into it then.
        handle_ = GlobalAlloc(GMEM_MOVEABLE, bytes.empty() ? 1 : bytes.size());
        if (handle_ == nullptr) {
            ADD_FAILURE() << "no memory block for the input";
            return;
        }
        if (void *data = GlobalLock(handle_)) {
            if (!bytes.empty()) std::memcpy(data, bytes.data(), bytes.size());
            GlobalUnlock(handle_);
        }
    }
    ~MemoryInput() {
        if (handle_ != nullptr) GlobalFree(handle_);
    }
    MemoryInput(const MemoryInput &) = delete;
    MemoryInput &operator=(const MemoryInput &) = delete;
    HGLOBAL Handle() const { return handle_; }

private:
    HGLOBAL handle_ = nullptr;
};

// The pointer leads into the caller's string and is good only while that string lives unchanged.
const char *OrNull(const std::string &text) { return text.empty() ? nullptr : text.c_str(); }

Conversion Run(const std::string &inputName, HGLOBAL memoryBlock, const ConvertOptions &options) {
    Conversion conversion;
    void *setup = CreateSetup(nullptr, OrNull(options.profile), OrNull(options.mode), 0);
    if (setup == nullptr) {
        ADD_FAILURE() << "CreateSetup gave no setup";
        // Marks a conversion that never ran; the default 0 would read as success.
        conversion.result = -1;
        return conversion;
    }

    qzgdi::Capture capture;
    // Must outlive ImportFile, as the callback sees only its address.
    StatusSink sink{&capture, options.answer};
    OutputDescriptor output{};
    output.callback = RecordingStatusCallback;
    output.callbackData = reinterpret_cast<intptr_t>(&sink);
    if (!capture.Attach(output)) ADD_FAILURE() << "no capture";
    // The same field carries the input in and the finished metafile out. It is null when the input
    // is a file.
    output.picture.metafile = memoryBlock;

    ImportRequest request{};
    request.setupHandle = setup;
    request.output = &output;

    if (options.beforeImport) options.beforeImport();
    conversion.result = ImportFile(0, "", "", inputName.c_str(), &request);
    DestroySetup(setup);
    // The capture ends with this function, so the result needs records of its own.
    conversion.recording = CopyOf(capture.Records());

    // Copied before the metafile is deleted: the handle in the result still tells whether there
    // was a picture, but it can no longer be used.
    conversion.picture = output.picture;
    // A field that still holds the input block is left alone, since MemoryInput frees that block
    // itself.
    if (output.picture.metafile != nullptr && output.picture.metafile != memoryBlock) {
        DeleteEnhMetaFile(output.picture.metafile);
    }
    return conversion;
}

}  // namespace

int32_t ZARED_CALL RecordingStatusCallback(intptr_t callbackData, int32_t kind, int32_t code, int32_t value1,
                                           int32_t value2, int32_t severity, int32_t * /*messageArguments*/) {
    const auto *sink = reinterpret_cast<const StatusSink *>(callbackData);
    if (sink == nullptr) return 0;
    // Recorded before the answer is worked out, so whatever the answer function records comes
    // after the call.
    if (sink->capture != nullptr) sink->capture->Status(kind, code, value1, value2, severity);
    return sink->answer ? sink->answer(kind, code) : 0;
}

qzgdi::Recording CopyOf(qzgdi::RecordSpan records) {
    qzgdi::Recording copy;
    copy.Append(records);
    return copy;
}

DrawingDevice CapturedDevice(qzgdi::Capture &capture) {
    // A null device is returned without a failure noted here, so the caller has to check it. A
    // failed attach is noted, and the device is returned all the same.
    DrawingDevice device = DlCreateDevice(0);
    if (device != nullptr && DlTestAttachDevice(capture.handle(), device) != 0) ADD_FAILURE() << "cannot attach";
    return device;
}

std::vector<std::string> TraceLinesOf(qzgdi::RecordSpan recording) {
    std::vector<std::string> lines;
    for (const qzgdi::Record &record : recording) lines.push_back(qzgdi::TraceLine(record));
    return lines;
}

std::vector<std::string> OrderLinesOf(const std::vector<std::string> &traceLines) {
    // Both searches share `start`, so a DlSetFillStyle ahead of the palette line does not count.
    // If either line is missing, `start` ends at the size and the result is empty.
    size_t start = 0;
    while (start < traceLines.size() && !StartsWith(traceLines[start], "DlSetPalette 0 81 ")) ++start;
    while (start < traceLines.size() && !StartsWith(traceLines[start], "DlSetFillStyle")) ++start;
    std::vector<std::string> lines;
    bool afterProgress = false;
    for (size_t i = start + 1; i < traceLines.size(); ++i) {
        const std::string &line = traceLines[i];
        if (line == "DlEndPicture") break;
        const bool progress = StartsWith(line, "Status 0 0 ");
        // The flag still describes the line before. Of "Status 0 0 5 0 0", "Status 2 61 0 0 0",
        // "Status 2 61 0 0 0" only the last is kept, because the one before it was no progress
        // line.
        const bool confirmation = afterProgress && StartsWith(line, "Status 2 61 ");
        afterProgress = progress;
        if (!progress && !confirmation) lines.push_back(line);
    }
    return lines;
}

std::vector<std::string> Conversion::TraceLines() const {
    std::vector<std::string> lines = TraceLinesOf(recording);
    lines.push_back("Result " + std::to_string(result));
    return lines;
}

std::vector<std::string> Conversion::OrderLines() const { return OrderLinesOf(TraceLinesOf(recording)); }

Conversion Convert(const std::vector<uint8_t> &gdf, const ConvertOptions &options) {
    if (options.fromMemoryBlock) {
        // The block has to live until Run has returned, as the import reads from it.
        MemoryInput block(gdf);
        return Run("", block.Handle(), options);
    }
    TemporaryInput file(gdf);
    return Run(file.Path(), nullptr, options);
}

Conversion ConvertFile(const std::string &path, const ConvertOptions &options) {
    if (options.fromMemoryBlock) {
        std::ifstream in(path, std::ios::binary);
        // The extra parentheses keep this from being read as a function declaration. A file that
        // cannot be opened gives no bytes and is converted as empty input.
        const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        MemoryInput block(bytes);
        return Run("", block.Handle(), options);
    }
    return Run(path, nullptr, options);
}

}  // namespace zt
