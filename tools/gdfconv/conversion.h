// One input converted into one output (or described, with --info) by the
// shared conversion step (zhost/convert.h), with what went wrong in words.
#pragma once

#include <string>
#include <vector>

#include "files.h"
#include "options.h"
#include "zhost/convert.h"

namespace gdfconv {

struct ConversionSettings {
    zhost::ConvertOptions convert;  // the format is the job's
    InputLimits input;
    double timeoutSeconds = 0;      // 0: none
    bool info = false;              // describe the picture instead of converting it
    bool json = false;              // the description as JSON
    uint64_t maxOutput = uint64_t(4) << 30; // bytes of one output (--max-output)
};

struct Job {
    std::string input;  // "-": standard input
    std::string output; // "-": standard output
    Format format = Format::Png;
    bool outputMissing = false; // the output was not there when the batch began
    std::string member;  // of a library; empty: as the options say
};

struct Outcome {
    bool converted = false;
    // Written, but without what passed the memory limit (--max-memory) by
    // itself: an incomplete picture.
    bool cut = false;
    std::string failure;               // the reason, when not converted
    std::vector<std::string> warnings; // problems inside the picture
    std::vector<std::string> notes;    // what --verbose tells
    std::string description;           // --info: the text to print (JSON: also for what failed)
};

Outcome Convert(const Job &job, const ConversionSettings &settings);

// How a file is named in messages.
std::string DisplayName(const std::string &path);

}  // namespace gdfconv
