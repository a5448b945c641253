// One input converted into one output (or described, with --info), with what
// went wrong in words.
#pragma once

#include <string>
#include <vector>

#include "files.h"
#include "filter_run.h"
#include "formats.h"
#include "render_output.h"

namespace gdfconv {

struct ConversionSettings {
    FilterSettings filter;
    RenderSettings render;
    InputLimits input;
    uint64_t maxOutput = uint64_t(4) << 30; // bytes of one output (--max-output)
    bool strict = false;
    bool verbose = false;
    bool info = false; // describe the picture instead of converting it
    bool json = false; // the description as JSON
};

struct Job {
    std::string input;  // "-": standard input
    std::string output; // "-": standard output
    Format format = Format::Png;
};

struct Outcome {
    bool converted = false;
    // Written, but without what passed the memory limit (--max-memory) by
    // itself: an incomplete picture.
    bool cut = false;
    std::string failure;               // the reason, when not converted
    std::vector<std::string> warnings; // problems inside the picture
    std::vector<std::string> notes;    // what --verbose tells
    std::string description;           // --info: the text to print
};

Outcome Convert(const Job &job, const ConversionSettings &settings);

// How a file is named in messages.
std::string DisplayName(const std::string &path);

}  // namespace gdfconv
