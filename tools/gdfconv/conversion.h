// One input converted into one output, with what went wrong in words.
#pragma once

#include <string>
#include <vector>

#include "filter_run.h"
#include "formats.h"
#include "render_output.h"

namespace gdfconv {

struct ConversionSettings {
    FilterSettings filter;
    RenderSettings render;
    bool screenLook = false; // a dark background was asked for
    bool strict = false;
};

struct Job {
    std::string input;  // "-": standard input
    std::string output; // "-": standard output
    Format format = Format::Png;
};

struct Outcome {
    bool converted = false;
    std::string failure;               // the reason, when not converted
    std::vector<std::string> warnings; // problems inside the picture
};

Outcome Convert(const Job &job, const ConversionSettings &settings);

// How a file is named in messages.
std::string DisplayName(const std::string &path);

}  // namespace gdfconv
