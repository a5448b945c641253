/*
 * Turns the command line into one of four results: filled Options, a request for help, a request
 * for the version, or a usage error with its text. ParseCommandLine lets getopt_long split the
 * arguments and passes each option to Apply, which checks values with the small parsers for
 * numbers, lengths, sizes and colours. After the scan CheckShape sorts the remaining names into
 * inputs and output and refuses combinations that contradict each other. The first problem found
 * ends the work and travels up as an optional string, unset on success.
 */
#include "options.h"

#include <getopt.h>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <string_view>

#include "css_colors.h"

namespace gdfconv {
namespace {

// Long options without a short name get values above any character.
enum LongOnly : int {
    // getopt_long returns these values in the same way as the characters of short options, so the
    // two must not overlap. ParseCommandLine relies on the limit of 256 when it writes a bad
    // option as a dash and one character.
    kOutputDir = 256, kProfile, kMode, kLook, kText, kStrict, kVerbose, kInfo, kJson, kMaxInput, kMaxMemory, kMaxOutput, kTimeout, kPicture, kMember, kHelp
};

// With a null flag pointer getopt_long returns the row's last value, the one Apply switches on.
// Each value stands in one row, since NameOf searches from value to name. The row of nulls ends
// the table for both. A new option needs a row, a case in Apply and a line in HelpText, and its
// letter, if it has one, in kShortOptions.
const option kLongOptions[] = {
    {"output", required_argument, nullptr, 'o'},
    {"output-dir", required_argument, nullptr, kOutputDir},
    {"format", required_argument, nullptr, 'f'},
    {"profile", required_argument, nullptr, kProfile},
    {"mode", required_argument, nullptr, kMode},
    {"width", required_argument, nullptr, 'w'},
    {"height", required_argument, nullptr, 'h'},
    {"zoom", required_argument, nullptr, 'z'},
    {"keep-aspect-ratio", no_argument, nullptr, 'a'},
    {"dpi", required_argument, nullptr, 'd'},
    {"background", required_argument, nullptr, 'b'},
    {"look", required_argument, nullptr, kLook},
    {"text", required_argument, nullptr, kText},
    {"jobs", required_argument, nullptr, 'j'},
    {"strict", no_argument, nullptr, kStrict},
    {"quiet", no_argument, nullptr, 'q'},
    {"verbose", no_argument, nullptr, kVerbose},
    {"info", no_argument, nullptr, kInfo},
    {"json", no_argument, nullptr, kJson},
    {"max-input", required_argument, nullptr, kMaxInput},
    {"max-memory", required_argument, nullptr, kMaxMemory},
    {"max-output", required_argument, nullptr, kMaxOutput},
    {"timeout", required_argument, nullptr, kTimeout},
    {"picture", required_argument, nullptr, kPicture},
    {"member", required_argument, nullptr, kMember},
    {"help", no_argument, nullptr, kHelp},
    {"version", no_argument, nullptr, 'v'},
    {nullptr, 0, nullptr, 0},
};
// ':' first: a missing value is told apart from an unknown option.
// "-?" is read as --help before getopt_long sees it ('?' is its own error answer).
constexpr char kShortOptions[] = ":o:f:w:h:z:ad:b:j:qv";

// Error messages use the long form even when the short one was typed: 'w' gives "--width". A value
// without a row, such as 'x', gives "-x".
std::string NameOf(int value) {
    for (const option *o = kLongOptions; o->name != nullptr; ++o)
        if (o->val == value) return "--" + std::string(o->name);
    return std::string{'-', char(value)};
}

std::string Lower(std::string_view text) {
    std::string lower;
    for (char c : text) lower += char(std::tolower(static_cast<unsigned char>(c)));
    return lower;
}

// The result is a view into the caller's characters and must not outlive them. Emptiness is tested
// first in both loops, as front() and back() need a character.
std::string_view Trimmed(std::string_view text) {
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front()))) text.remove_prefix(1);
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back()))) text.remove_suffix(1);
    return text;
}

// A finite number filling all of `text`.
std::optional<double> Number(std::string_view text) {
    text = Trimmed(text);
    double value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // from_chars stops at the first character it cannot use, so "12abc" yields 12 but ends early
    // and is refused here. It also reads "inf" and "nan", which isfinite turns away, and reports a
    // number too large for a double as an error.
    if (text.empty() || error != std::errc() || end != text.data() + text.size() || !std::isfinite(value))
        return std::nullopt;
    return value;
}

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    c = char(std::tolower(static_cast<unsigned char>(c)));
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

std::optional<Color> HexColor(std::string_view digits) {
    std::vector<int> d;
    for (char c : digits) {
        if (HexDigit(c) < 0) return std::nullopt;
        d.push_back(HexDigit(c));
    }
    switch (d.size()) {
    // A short digit stands for itself doubled, which is a multiplication by 17: f is 15 and gives
    // 255, 8 gives 136, the value of hex 88.
    case 3: return Color{d[0] * 17, d[1] * 17, d[2] * 17, 255};
    case 4: return Color{d[0] * 17, d[1] * 17, d[2] * 17, d[3] * 17};
    case 6: return Color{d[0] * 16 + d[1], d[2] * 16 + d[3], d[4] * 16 + d[5], 255};
    case 8: return Color{d[0] * 16 + d[1], d[2] * 16 + d[3], d[4] * 16 + d[5], d[6] * 16 + d[7]};
    default: return std::nullopt;
    }
}

// One channel of rgb(): 0-255 or a percentage, clamped as CSS does.
std::optional<int> Channel(std::string_view text, double full) {
    text = Trimmed(text);
    const bool percent = !text.empty() && text.back() == '%';
    if (percent) text.remove_suffix(1);
    const auto value = Number(text);
    if (!value) return std::nullopt;
    // `full` is the number that stands for a whole channel: 255 for a colour, 1 for alpha. Alpha
    // 0.5 scales to 127.5 and rounds to 128, as 50% does. Clamping comes before the conversion to
    // int, so a huge number cannot overflow it.
    const double scaled = percent ? *value / 100 * 255 : *value * (255 / full);
    return int(std::lround(std::clamp(scaled, 0.0, 255.0)));
}

// Expects lower-case text without outer spaces, as ParseColor passes it. Both names take three or
// four channels: rgb() may carry an alpha, and rgba() without one is opaque.
std::optional<Color> FunctionalColor(std::string_view text) {
    const bool withAlpha = text.starts_with("rgba(");
    if (!withAlpha && !text.starts_with("rgb(")) return std::nullopt;
    if (text.back() != ')') return std::nullopt;
    text = text.substr(withAlpha ? 5 : 4);
    text.remove_suffix(1);
    std::vector<std::string_view> parts;
    // Commas, or the space-separated form with "/ alpha".
    const char separator = text.find(',') != std::string_view::npos ? ',' : ' ';
    // In the space-separated form the parts are views into this copy, so it has to live until the
    // channels are read.
    std::string spaced(text);
    // The slash becomes one more gap: "255 0 0 / 50%" splits into four parts, the last giving
    // alpha 128.
    if (separator == ' ') std::replace(spaced.begin(), spaced.end(), '/', ' ');
    std::string_view rest = separator == ' ' ? std::string_view(spaced) : text;
    while (!rest.empty()) {
        const size_t at = rest.find(separator);
        const std::string_view part = Trimmed(rest.substr(0, at));
        // A run of spaces yields empty parts that mean nothing and are dropped. Between commas an
        // empty part is a missing channel; it is kept, so that Channel refuses "1,,3".
        if (!part.empty() || separator == ',') parts.push_back(part);
        if (at == std::string_view::npos) break;
        rest.remove_prefix(at + 1);
    }
    if (parts.size() != 3 && parts.size() != 4) return std::nullopt;
    Color color;
    const auto r = Channel(parts[0], 255), g = Channel(parts[1], 255), b = Channel(parts[2], 255);
    if (!r || !g || !b) return std::nullopt;
    color = {*r, *g, *b, 255};
    if (parts.size() == 4) {
        const auto a = Channel(parts[3], 1);
        if (!a) return std::nullopt;
        color.alpha = *a;
    }
    return color;
}

// Decides what the names left over from the options mean. It has to run after the whole scan,
// because --output, --format or --output-dir may follow the names. Returns an error text, or
// nothing once `options.inputs` is filled; `positionals` is changed on the way.
std::optional<std::string> CheckShape(Options &options, std::vector<std::string> &positionals,
                                      bool standardInputIsTerminal) {
    if (positionals.empty()) {
        if (standardInputIsTerminal) return "no input file given (standard input is a terminal)";
        positionals.push_back("-");
    }
    // With a directory or --info every name is an input, whatever its extension. "-" stays usable
    // with --info alone, since a directory's files are named after their inputs.
    if (options.outputDir || options.info) {
        if (options.output) return "--output cannot be used with --output-dir or --info";
        if (options.outputDir) {
            for (const auto &input : positionals)
                if (input == "-") return "standard input cannot be converted into --output-dir";
        }
        options.inputs = positionals;
        return std::nullopt;
    }
    // The second name is the output only when its extension names an output format.
    if (positionals.size() == 2) {
        const std::string &second = positionals[1];
        if (NamesAnOutput(second)) {
            if (options.output) return "an output file is given twice (OUTPUT and --output)";
            options.output = second;
            positionals.pop_back();
        } else {
            return "\"" + second + "\" is read as a second input, as its extension names no output format (" +
                   AvailableFormatNames() + "); several inputs need --output-dir, an output of another name -o";
        }
    }
    // Two names are settled above, so this catches three or more, even when the last one would
    // name an output.
    if (positionals.size() > 1) return "several input files need --output-dir";
    options.inputs = {positionals[0]};
    // An output whose name tells no format is in the build's default format, as without any output.
    if (options.output && *options.output != "-" && !options.format) {
        // --format wins over the name, so the extension is asked only when no format was given.
        // For standard output an unset format stays unset.
        const zhost::OutputFormat chosen = FormatForOutput(*options.output, std::nullopt);
        if (!chosen.format) return chosen.refusal;
        options.format = chosen.format;
    }
    return std::nullopt;
}

// Applies one option's value; an error message when it is not usable.
std::optional<std::string> Apply(Options &options, int which, const std::string &value) {
    const auto bad = [&](std::string_view what) {
        return NameOf(which) + ": " + std::string(what) + ", not \"" + value + "\"";
    };
    // A value is stored only after its check, so a refused one leaves its field as it was. An
    // option given twice keeps the last value.
    switch (which) {
    case 'o': options.output = value; break;
    case kOutputDir: options.outputDir = value; break;
    case 'f': {
        const auto format = FormatFromName(value);
        if (!format) return bad("expected one of " + AvailableFormatNames());
        // The refusal comes from FormatForOutput, as in CheckShape, so a format that is known but
        // not available is explained by the same source whether it was asked for by option or by
        // file name.
        if (!IsAvailable(*format)) return FormatForOutput("-", format).refusal;
        options.format = format;
        break;
    }
    case kProfile: options.profile = value; break;
    case kMode: options.mode = value; break;
    case 'w':
    case 'h': {
        // ParseLength accepts zero and negative numbers, so the range is tested here. The unit is
        // kept and not converted, since a -d further on may still change the dpi.
        const auto length = ParseLength(value);
        if (!length || length->value <= 0) return bad("expected a length above 0 (px, pt, in, cm or mm)");
        (which == 'w' ? options.width : options.height) = length;
        break;
    }
    case 'z': {
        const auto zoom = Number(value);
        if (!zoom || *zoom <= 0 || *zoom > 1000) return bad("expected a factor above 0 and at most 1000");
        options.zoom = *zoom;
        break;
    }
    case 'a': options.keepAspectRatio = true; break;
    case 'd': {
        const auto dpi = Number(value);
        if (!dpi || !(*dpi > 0 && *dpi <= zhost::kLargestDpi))
            return bad("expected a number above 0 and at most 100000");
        options.dpi = *dpi;
        break;
    }
    case 'b': {
        // "none" parses to a colour with alpha 0, which is a success and not a missing value.
        // backgroundGiven records that the user chose, which the colour alone could not show.
        const auto color = ParseColor(value);
        if (!color) return bad("expected a colour name, #rgb, #rrggbb, #rrggbbaa, rgb(), rgba(), none or transparent");
        options.background = *color;
        options.backgroundGiven = true;
        break;
    }
    case kLook: {
        const std::string look = Lower(value);
        if (look == "paper") options.look = Look::Paper;
        else if (look == "screen") options.look = Look::Screen;
        else return bad("expected paper or screen");
        break;
    }
    case kText: {
        const std::string text = Lower(value);
        if (text == "text") options.text = TextAs::Text;
        else if (text == "outlines") options.text = TextAs::Outlines;
        else return bad("expected text or outlines");
        break;
    }
    case 'j': {
        unsigned jobs = 0;
        // Reading into an unsigned makes from_chars refuse a minus sign, and the test of the end
        // pointer refuses "4x" and "2.5".
        const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), jobs);
        if (error != std::errc() || end != value.data() + value.size() || jobs == 0 || jobs > 1024)
            return bad("expected a whole number from 1 to 1024");
        options.jobs = jobs;
        break;
    }
    case kMaxInput: {
        const auto bytes = ParseByteCount(value);
        // The three size limits refuse zero and do not read it as "no limit", unlike --timeout,
        // where 0 means just that. A size past 64 bits comes back unset and gets the same message.
        if (!bytes || *bytes == 0) return bad("expected a size such as 4G, 512M or 100000");
        options.maxInput = *bytes;
        break;
    }
    case kMaxMemory: {
        const auto bytes = ParseByteCount(value);
        if (!bytes || *bytes == 0) return bad("expected a size such as 1G, 512M or 100000000");
        options.maxMemory = *bytes;
        break;
    }
    case kMaxOutput: {
        const auto bytes = ParseByteCount(value);
        if (!bytes || *bytes == 0) return bad("expected a size such as 4G, 512M or 100000");
        options.maxOutput = *bytes;
        break;
    }
    case kTimeout: {
        const auto seconds = Number(value);
        if (!seconds || *seconds < 0 || *seconds > 1e7) return bad("expected seconds (0: no limit)");
        options.timeout = *seconds;
        break;
    }
    case kPicture: {
        size_t picture = 0;
        const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), picture);
        // Zero is refused because in Options it already means that no single picture was asked
        // for.
        if (error != std::errc() || end != value.data() + value.size() || picture == 0)
            return bad("expected a picture's number, 1 for the first");
        options.picture = picture;
        break;
    }
    case kMember:
        // An empty name is refused because an empty `member` in Options means that none was given.
        // The length is counted in bytes.
        if (value.empty() || value.size() > 8) return bad("expected a member's name (1 to 8 characters)");
        options.member = value;
        break;
    case kStrict: options.strict = true; break;
    case 'q': options.quiet = true; break;
    case kVerbose: options.verbose = true; break;
    case kInfo: options.info = true; break;
    case kJson: options.json = true; break;
    // Help and version end up here: ParseCommandLine keeps them as flags of its own.
    default: break;
    }
    return std::nullopt;
}

}  // namespace

// An inch is `dpi` pixels, 72 points, 2.54 cm or 25.4 mm. At 96 dpi 300pt gives 300 * 96 / 72 =
// 400 pixels; a length in px ignores the dpi.
double Length::Pixels(double dpi) const {
    switch (unit) {
    case Unit::Px: return value;
    case Unit::Pt: return value * dpi / 72;
    case Unit::In: return value * dpi;
    case Unit::Cm: return value * dpi / 2.54;
    case Unit::Mm: return value * dpi / 25.4;
    }
    return value;
}

std::optional<Length> ParseLength(const std::string &text) {
    const std::string lower = Lower(Trimmed(text));
    struct Suffix {
        std::string_view name;
        Length::Unit unit;
    };
    constexpr Suffix kUnits[] = {{"px", Length::Unit::Px}, {"pt", Length::Unit::Pt}, {"in", Length::Unit::In},
                                 {"cm", Length::Unit::Cm}, {"mm", Length::Unit::Mm}};
    std::string_view number = lower;
    Length::Unit unit = Length::Unit::Px;
    for (const auto &suffix : kUnits)
        if (number.ends_with(suffix.name)) {
            // "2.5 cm" leaves "2.5 ", whose space Number trims. A unit alone leaves nothing, which
            // Number refuses.
            number.remove_suffix(suffix.name.size());
            unit = suffix.unit;
            break;
        }
    const auto value = Number(number);
    if (!value) return std::nullopt;
    return Length{*value, unit};
}

std::optional<uint64_t> ParseByteCount(const std::string &text) {
    std::string lower = Lower(Trimmed(text));
    // "ib" is tried before "b", or "4gib" would lose only its last letter and fail as "4gi".
    for (std::string_view tail : {"ib", "b"})
        if (lower.size() > tail.size() && lower.ends_with(tail)) {
            lower.resize(lower.size() - tail.size());
            break;
        }
    unsigned shift = 0;
    if (!lower.empty()) {
        const std::string_view units = "kmgt";
        if (const size_t at = units.find(lower.back()); at != std::string_view::npos) {
            // The position in "kmgt" gives the power of 1024: 'm' is at 1, so the shift is 20 and
            // "512m" becomes 512 * 1048576 = 536870912. "512mb" and "512mib" give the same.
            shift = unsigned(10 * (at + 1));
            lower.pop_back();
        }
    }
    uint64_t value = 0;
    const auto [end, error] = std::from_chars(lower.data(), lower.data() + lower.size(), value);
    if (lower.empty() || error != std::errc() || end != lower.data() + lower.size()) return std::nullopt;
    // Tested before the shift, which would drop high bits silently. With 't' the largest value
    // accepted is UINT64_MAX >> 40 = 16777215.
    if (shift > 0 && value > (UINT64_MAX >> shift)) return std::nullopt;
    return value << shift;
}

std::optional<Color> ParseColor(const std::string &text) {
    const std::string lower = Lower(Trimmed(text));
    if (lower.empty()) return std::nullopt;
    if (lower == "none" || lower == "transparent") return Color{0, 0, 0, 0};
    if (lower[0] == '#') return HexColor(std::string_view(lower).substr(1));
    if (const auto color = FunctionalColor(lower)) return color;
    // The binary search needs kCssColorNames sorted by name in byte order. lower_bound gives the
    // first entry not below the text, which may be the end or another name, so both are tested
    // before the entry is used.
    const auto found = std::lower_bound(kCssColorNames.begin(), kCssColorNames.end(), lower,
                                        [](const CssColorName &entry, const std::string &name) { return entry.name < name; });
    if (found == kCssColorNames.end() || found->name != lower) return std::nullopt;
    return Color{int(found->rgb >> 16), int((found->rgb >> 8) & 0xFF), int(found->rgb & 0xFF), 255};
}

ParsedCommandLine ParseCommandLine(const std::vector<std::string> &arguments, bool standardInputIsTerminal) {
    // getopt_long wants writable char pointers ended by a null, with the program's name first,
    // which it skips. `storage` owns the characters and must not change once the pointers are
    // taken, or they could dangle.
    std::vector<std::string> storage;
    storage.reserve(arguments.size() + 1);
    storage.push_back("gdfconv");
    storage.insert(storage.end(), arguments.begin(), arguments.end());
    std::vector<char *> argv;
    bool optionsEnded = false;
    for (auto &argument : storage) {
        if (argument == "--") optionsEnded = true;
        // Replaced before data() is taken, as the assignment may move the characters. After "--" a
        // "-?" is a plain name and stays.
        if (argument == "-?" && !optionsEnded) argument = "--help";
        argv.push_back(argument.data());
    }
    argv.push_back(nullptr);
    const int argc = int(storage.size());

    Options options;
    bool help = false, version = false;
    // getopt_long keeps its place in process-wide variables, so a second parse needs this reset
    // and two parses must not overlap.
    optind = 0; // a fresh scan (glibc)
    opterr = 0;
    for (;;) {
        int index = -1;
        const int which = ::getopt_long(argc, argv.data(), kShortOptions, kLongOptions, &index);
        if (which == -1) break;
        const std::string current = optind - 1 < argc ? argv[size_t(optind - 1)] : "";
        if (which == ':') return UsageError{NameOf(optopt) + " needs a value"};
        // optopt tells the cases apart. A long option with an unwanted value, as in "--quiet=5",
        // leaves its own value there, and an unknown short letter leaves that letter. An unknown
        // or ambiguous long name leaves 0 and is quoted up to its '='.
        if (which == '?') {
            if (optopt != 0 && current.starts_with("--")) return UsageError{NameOf(optopt) + " takes no value"};
            if (optopt != 0 && optopt < 256) return UsageError{"unknown option -" + std::string(1, char(optopt))};
            return UsageError{"unknown or ambiguous option " + current.substr(0, current.find('='))};
        }
        // These only set a flag, so a bad option elsewhere on the line is still reported. After
        // the scan help wins over version, and both return before the names are checked, so --help
        // needs no input.
        if (which == kHelp) help = true;
        if (which == 'v') version = true;
        if (auto error = Apply(options, which, optarg != nullptr ? optarg : "")) return UsageError{*error};
    }
    if (help) return ShowHelp{};
    if (version) return ShowVersion{};
    // end() - 1 leaves out the null that closes argv. The names are copied, so the result holds no
    // pointer into `storage`.
    std::vector<std::string> positionals(argv.begin() + optind, argv.end() - 1); // getopt_long put them last
    if (options.json && !options.info) return UsageError{"--json goes with --info"};
    if (auto error = CheckShape(options, positionals, standardInputIsTerminal)) return UsageError{*error};
    return options;
}

// Put together at run time, because the formats listed, the default format and the opening
// sentence depend on what the build can write. Other defaults, such as 96 dpi or 1G of memory, are
// plain text here and have to change together with the initial values in Options.
std::string HelpText() {
    return "Usage: gdfconv [OPTION...] [INPUT [OUTPUT]]\n"
           "       gdfconv [OPTION...] --output-dir DIR INPUT...\n"
           "       gdfconv --info [--json] INPUT...\n"
           "Converts GDF pictures into " +
           std::string(IsAvailable(Format::Png) ? "a trace, EMF, SVG, PDF, PNG or PostScript" : "a trace, EMF or SVG") +
           ".\n"
           "INPUT \"-\" (or no INPUT, when standard input is not a terminal) is standard\n"
           "input; OUTPUT \"-\" (or no OUTPUT) is standard output. A second name is the\n"
           "output only when its extension names an output format.\n"
           "\n"
           "  -o, --output FILE        write to FILE (\"-\": standard output)\n"
           "      --output-dir DIR     convert every INPUT into DIR, named after the input\n"
           "  -f, --format FORMAT      " + AvailableFormatNames() + "\n"
           "                           (default: from OUTPUT's extension, else " +
           std::string(FormatName(DefaultFormat())) + ")\n"
           "      --profile PATH       filter profile to configure the conversion with\n"
           "      --mode NAME          mode section of the profile to use\n"
           "  -w, --width LENGTH       width of the picture (px, pt, in, cm, mm; px if none)\n"
           "  -h, --height LENGTH      height of the picture\n"
           "  -z, --zoom FACTOR        scale the picture's own size (5 inches across)\n"
           "  -a, --keep-aspect-ratio  with -w and -h: the page fits the picture inside them\n"
           "  -d, --dpi DPI            pixels per inch (default 96)\n"
           "  -b, --background COLOR   page colour: a CSS name, #rgb, #rrggbb, #rrggbbaa,\n"
           "                           rgb(), rgba(), none or transparent (default white)\n"
           "      --look LOOK          paper or screen (default: screen on a dark page)\n"
           "      --text AS            the EMF's text: text, or outlines (drawn alike by\n"
           "                           every reader, but no longer text; default text)\n"
           "  -j, --jobs N             conversions run at once (default: every core)\n"
           "      --strict             treat problems inside a picture as failures\n"
           "      --timeout SECONDS    give up on a file after this long (default: never)\n"
           "      --picture N          convert the Nth picture of a file that holds several\n"
           "                           (default: the file as it is, from the first)\n"
           "      --member NAME        the member NAME of a library (a TSO TRANSMIT file);\n"
           "                           with --output-dir every member is converted\n"
           "      --max-input SIZE     largest standard input or FIFO read (default 4G)\n"
           "      --max-memory SIZE    most the conversions hold together (default 1G)\n"
           "      --max-output SIZE    largest output written (default 4G)\n"
           "      --info               describe each picture instead of converting it\n"
           "      --json               with --info: as JSON\n"
           "  -q, --quiet              no progress bar, summary or warnings\n"
           "      --verbose            say which profile, mode, driver and fonts were used\n"
           "  -?, --help               show this help and exit\n"
           "  -v, --version            show the version and exit\n"
           "\n"
           "Exit status: 0 when every file was converted, 1 when any failed,\n"
           "2 for a command line that cannot be used.\n";
}

}  // namespace gdfconv
