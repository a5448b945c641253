#include "options.h"

#include <array>
#include <cctype>
#include <charconv>
#include <cmath>
#include <string_view>

#include "zcommon/ascii.h"

namespace gdfconv {
namespace {

enum class Key {
    Output, OutputDir, Format, Profile, Mode, Width, Height, Dpi, Background, Jobs, Strict, Quiet, Help, Version
};

struct KnownOption {
    char shortName; // 0: none
    std::string_view longName;
    bool takesValue;
    Key key;
};

constexpr std::array kOptions{
    KnownOption{'o', "output", true, Key::Output},
    KnownOption{0, "output-dir", true, Key::OutputDir},
    KnownOption{'f', "format", true, Key::Format},
    KnownOption{0, "profile", true, Key::Profile},
    KnownOption{0, "mode", true, Key::Mode},
    KnownOption{'w', "width", true, Key::Width},
    KnownOption{'h', "height", true, Key::Height},
    KnownOption{'d', "dpi", true, Key::Dpi},
    KnownOption{'b', "background", true, Key::Background},
    KnownOption{'j', "jobs", true, Key::Jobs},
    KnownOption{0, "strict", false, Key::Strict},
    KnownOption{'q', "quiet", false, Key::Quiet},
    KnownOption{'?', "help", false, Key::Help},
    KnownOption{'v', "version", false, Key::Version},
};

const KnownOption *FindLong(std::string_view name) {
    for (const auto &known : kOptions)
        if (known.longName == name) return &known;
    return nullptr;
}

const KnownOption *FindShort(char name) {
    for (const auto &known : kOptions)
        if (known.shortName == name) return &known;
    return nullptr;
}

std::string Display(const KnownOption &known) { return "--" + std::string(known.longName); }

std::optional<double> PositiveNumber(std::string_view text) {
    double value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size() || !std::isfinite(value) || value <= 0)
        return std::nullopt;
    return value;
}

// Applies one option; an error message when its value is not usable.
std::optional<std::string> Apply(Options &options, const KnownOption &known, const std::string &value) {
    const auto bad = [&](std::string_view what) {
        return Display(known) + ": " + std::string(what) + ", not \"" + value + "\"";
    };
    switch (known.key) {
    case Key::Output: options.output = value; break;
    case Key::OutputDir: options.outputDir = value; break;
    case Key::Format: {
        const auto format = FormatFromName(value);
        if (!format || !IsAvailable(*format)) return bad("expected one of " + AvailableFormatNames());
        options.format = format;
        break;
    }
    case Key::Profile: options.profile = value; break;
    case Key::Mode: options.mode = value; break;
    case Key::Width:
    case Key::Height:
    case Key::Dpi: {
        const auto number = PositiveNumber(value);
        if (!number || *number > 100000) return bad("expected a number above 0 and at most 100000");
        if (known.key == Key::Width) options.width = number;
        if (known.key == Key::Height) options.height = number;
        if (known.key == Key::Dpi) options.dpi = *number;
        break;
    }
    case Key::Background: {
        const auto color = ParseColor(value);
        if (!color) return bad("expected a colour name or #rrggbb");
        options.background = *color;
        options.backgroundGiven = true;
        break;
    }
    case Key::Jobs: {
        unsigned jobs = 0;
        const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), jobs);
        if (error != std::errc() || end != value.data() + value.size() || jobs == 0 || jobs > 1024)
            return bad("expected a whole number from 1 to 1024");
        options.jobs = jobs;
        break;
    }
    case Key::Strict: options.strict = true; break;
    case Key::Quiet: options.quiet = true; break;
    case Key::Help:
    case Key::Version: break;
    }
    return std::nullopt;
}

// The combination of inputs and outputs must make sense.
std::optional<std::string> CheckShape(Options &options, std::vector<std::string> &positionals) {
    if (positionals.empty()) return "no input file given";
    if (options.outputDir) {
        if (options.output) return "--output and --output-dir cannot be used together";
        for (const auto &input : positionals)
            if (input == "-") return "standard input cannot be converted into --output-dir";
        options.inputs = positionals;
        return std::nullopt;
    }
    if (positionals.size() > 2) return "several input files need --output-dir";
    if (positionals.size() == 2) {
        if (options.output) return "an output file is given twice (OUTPUT and --output)";
        options.output = positionals[1];
    }
    options.inputs = {positionals[0]};
    if (options.output && *options.output != "-" && !options.format) {
        options.format = FormatFromFileName(*options.output);
        if (!options.format || !IsAvailable(*options.format))
            return "cannot tell the format from the name \"" + *options.output +
                   "\"; give --format (" + AvailableFormatNames() + ")";
    }
    return std::nullopt;
}

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    c = zcommon::AsciiLower(c);
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

struct NamedColor {
    std::string_view name;
    Color color;
};

constexpr std::array kNamedColors{
    NamedColor{"white", {255, 255, 255}}, NamedColor{"black", {0, 0, 0}},
    NamedColor{"gray", {128, 128, 128}},  NamedColor{"grey", {128, 128, 128}},
    NamedColor{"red", {255, 0, 0}},       NamedColor{"green", {0, 128, 0}},
    NamedColor{"blue", {0, 0, 255}},      NamedColor{"yellow", {255, 255, 0}},
    NamedColor{"cyan", {0, 255, 255}},    NamedColor{"magenta", {255, 0, 255}},
    NamedColor{"navy", {0, 0, 128}},      NamedColor{"silver", {192, 192, 192}},
};

}  // namespace

bool Color::IsDark() const {
    // Relative luminance with the Rec. 709 weights.
    return 0.2126 * red + 0.7152 * green + 0.0722 * blue < 128;
}

std::optional<Color> ParseColor(const std::string &text) {
    const std::string lower = zcommon::AsciiLowered(text);
    for (const auto &named : kNamedColors)
        if (named.name == lower) return named.color;
    if (lower.size() != 4 && lower.size() != 7) return std::nullopt;
    if (lower[0] != '#') return std::nullopt;
    std::array<int, 6> digits{};
    const size_t count = lower.size() - 1;
    for (size_t i = 0; i < count; ++i) {
        digits[i] = HexDigit(lower[i + 1]);
        if (digits[i] < 0) return std::nullopt;
    }
    if (count == 3) return Color{digits[0] * 17, digits[1] * 17, digits[2] * 17};
    return Color{digits[0] * 16 + digits[1], digits[2] * 16 + digits[3], digits[4] * 16 + digits[5]};
}

ParsedCommandLine ParseCommandLine(const std::vector<std::string> &arguments) {
    Options options;
    std::vector<std::string> positionals;
    bool help = false, version = false, optionsEnded = false;
    for (size_t i = 0; i < arguments.size(); ++i) {
        const std::string &argument = arguments[i];
        if (optionsEnded || argument == "-" || argument.empty() || argument[0] != '-') {
            positionals.push_back(argument);
            continue;
        }
        if (argument == "--") {
            optionsEnded = true;
            continue;
        }
        const KnownOption *known = nullptr;
        std::optional<std::string> value;
        if (argument.starts_with("--")) {
            std::string_view name = std::string_view(argument).substr(2);
            const size_t equals = name.find('=');
            if (equals != std::string_view::npos) {
                value = std::string(name.substr(equals + 1));
                name = name.substr(0, equals);
            }
            known = FindLong(name);
            if (known == nullptr) return UsageError{"unknown option --" + std::string(name)};
            if (!known->takesValue && value) return UsageError{Display(*known) + " takes no value"};
        } else {
            known = FindShort(argument[1]);
            if (known == nullptr) return UsageError{"unknown option " + argument.substr(0, 2)};
            if (argument.size() > 2) {
                if (!known->takesValue) return UsageError{"unknown option " + argument};
                value = argument.substr(2);
            }
        }
        if (known->takesValue && !value) {
            if (i + 1 >= arguments.size()) return UsageError{Display(*known) + " needs a value"};
            value = arguments[++i];
        }
        if (known->key == Key::Help) help = true;
        if (known->key == Key::Version) version = true;
        if (auto error = Apply(options, *known, value.value_or(""))) return UsageError{*error};
    }
    if (help) return ShowHelp{};
    if (version) return ShowVersion{};
    if (auto error = CheckShape(options, positionals)) return UsageError{*error};
    return options;
}

std::string HelpText() {
    return "Usage: gdfconv [OPTION...] INPUT [OUTPUT]\n"
           "       gdfconv [OPTION...] --output-dir DIR INPUT...\n"
           "Converts GDF pictures into " +
           std::string(IsAvailable(Format::Png) ? "a trace, EMF, SVG, PDF, PNG or PostScript" : "a trace or EMF") +
           ".\n"
           "INPUT or OUTPUT \"-\" is standard input or standard output; without OUTPUT\n"
           "the picture goes to standard output.\n"
           "\n"
           "  -o, --output FILE       write to FILE (\"-\": standard output)\n"
           "      --output-dir DIR    convert every INPUT into DIR, named after the input\n"
           "  -f, --format FORMAT     " + AvailableFormatNames() + "\n"
           "                          (default: from OUTPUT's extension, else " +
           std::string(FormatName(DefaultFormat())) + ")\n"
           "      --profile PATH      filter profile to configure the conversion with\n"
           "      --mode NAME         mode section of the profile to use\n"
           "  -w, --width PIXELS      width of the picture\n"
           "  -h, --height PIXELS     height of the picture\n"
           "  -d, --dpi DPI           pixels per inch (default 96; without a size the\n"
           "                          picture is 5 inches across its larger side)\n"
           "  -b, --background COLOR  white (default, paper look), a dark colour gives the\n"
           "                          screen look; a name or #rrggbb\n"
           "  -j, --jobs N            conversions run at once (default: every core)\n"
           "      --strict            treat problems inside a picture as failures\n"
           "  -q, --quiet             no progress bar, summary or warnings\n"
           "  -?, --help              show this help and exit\n"
           "  -v, --version           show the version and exit\n"
           "\n"
           "Exit status: 0 when every file was converted, 1 when any failed,\n"
           "2 for a command line that cannot be used.\n";
}

}  // namespace gdfconv
