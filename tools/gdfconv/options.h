// The command line of gdfconv: what it may hold and how it is read.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "zhost/convert.h"
#include "zhost/formats.h"

namespace gdfconv {

using zhost::Color;
using zhost::Format;
using zhost::Look;
using zhost::TextAs;
// The format names and the one rule of an output's name, shared by every front end.
using zhost::AvailableFormatNames;
using zhost::DefaultFormat;
using zhost::FormatExtension;
using zhost::FormatForOutput;
using zhost::FormatFromFileName;
using zhost::FormatFromName;
using zhost::FormatName;
using zhost::IsAvailable;
using zhost::IsBinary;
using zhost::IsRendered;
using zhost::NamesAnOutput;

// A length as given: a number and its unit, made pixels once the dpi is known.
struct Length {
    enum class Unit { Px, Pt, In, Cm, Mm };
    double value = 0;
    Unit unit = Unit::Px;
    double Pixels(double dpi) const;
};

struct Options {
    std::vector<std::string> inputs;   // "-" is standard input
    std::optional<std::string> output; // "-" is standard output; unset: standard output
    std::optional<std::string> outputDir;
    std::optional<Format> format;
    std::optional<std::string> profile;
    std::optional<std::string> mode;
    std::optional<Length> width, height;
    double zoom = 1;
    bool keepAspectRatio = false;
    double dpi = 96;
    Color background;
    bool backgroundGiven = false;
    Look look = Look::FromPage;
    TextAs text = TextAs::Text;  // --text: the EMF's text as text or outlines
    unsigned jobs = 0; // 0: every core
    bool strict = false;
    bool quiet = false;
    bool verbose = false;
    bool info = false;
    bool json = false;
    uint64_t maxInput = uint64_t(4) << 30; // bytes from standard input or a FIFO
    uint64_t maxMemory = uint64_t(1) << 30; // what the conversions hold together
    uint64_t maxOutput = uint64_t(4) << 30; // bytes of one output
    double timeout = 0;                     // seconds per file; 0: none
    size_t picture = 0;                     // --picture N: the Nth picture alone; 0: the file as it is
    std::string member;                     // --member NAME: of a library; empty: every member (the first alone to one output)
};

struct ShowHelp {};
struct ShowVersion {};
struct UsageError {
    std::string message;
};

using ParsedCommandLine = std::variant<Options, ShowHelp, ShowVersion, UsageError>;

// `standardInputIsTerminal`: without an input name, standard input is read
// only when it is not a terminal.
ParsedCommandLine ParseCommandLine(const std::vector<std::string> &arguments, bool standardInputIsTerminal);

// Every CSS colour keyword, "#rgb", "#rrggbb", "#rrggbbaa", "rgb(r, g, b)",
// "rgba(r, g, b, a)" (numbers or percentages), "none" and "transparent";
// nothing when the text names no colour.
std::optional<Color> ParseColor(const std::string &text);

// "12", "4in", "2.5cm", "300pt"; nothing for anything else.
std::optional<Length> ParseLength(const std::string &text);

// "4G", "512M", "100k", "1000" (bytes); nothing for anything else.
std::optional<uint64_t> ParseByteCount(const std::string &text);

// The text --help prints.
std::string HelpText();

}  // namespace gdfconv
