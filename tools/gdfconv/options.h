// The command line of gdfconv: what it may hold and how it is read.
#pragma once

#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "formats.h"

namespace gdfconv {

struct Color {
    int red = 255, green = 255, blue = 255;
    // Dark backgrounds give the screen look, light ones the paper look.
    bool IsDark() const;
};

struct Options {
    std::vector<std::string> inputs;   // "-" is standard input
    std::optional<std::string> output; // "-" is standard output; unset: standard output
    std::optional<std::string> outputDir;
    std::optional<Format> format;
    std::optional<std::string> profile;
    std::optional<std::string> mode;
    std::optional<double> width;  // pixels
    std::optional<double> height; // pixels
    double dpi = 96;
    Color background;
    bool backgroundGiven = false;
    unsigned jobs = 0; // 0: every core
    bool strict = false;
    bool quiet = false;
};

struct ShowHelp {};
struct ShowVersion {};
struct UsageError {
    std::string message;
};

using ParsedCommandLine = std::variant<Options, ShowHelp, ShowVersion, UsageError>;

ParsedCommandLine ParseCommandLine(const std::vector<std::string> &arguments);

// "white", "#1a2b3c", "#abc"; nothing when the text names no colour.
std::optional<Color> ParseColor(const std::string &text);

// The text --help prints.
std::string HelpText();

}  // namespace gdfconv
