/*
 * Maps output formats to their names, file extensions and traits, and decides which format an
 * output gets. One constant table feeds the lookups in both directions, so a format is described
 * in a single place. FormatForOutput combines them: an explicit choice comes first, then the file
 * name's extension, then the build's default, with availability checked on the first two.
 */
#include "zhost/formats.h"

#include <array>

#include "zcommon/ascii.h"

namespace zhost {
namespace {

struct FormatInfo {
    Format format;
    std::string_view name;
    std::string_view extension;
    bool binary;
};

// Row order matters: Info falls back to the first row, and AvailableFormatNames lists names in
// this order.
constexpr std::array kFormats{
    FormatInfo{Format::Trace, "trace", ".trace", false}, FormatInfo{Format::Emf, "emf", ".emf", true},
    FormatInfo{Format::Svg, "svg", ".svg", false},       FormatInfo{Format::Pdf, "pdf", ".pdf", true},
    FormatInfo{Format::Png, "png", ".png", true},        FormatInfo{Format::Ps, "ps", ".ps", false},
    FormatInfo{Format::Eps, "eps", ".eps", false},
};

const FormatInfo &Info(Format format) {
    for (const auto &info : kFormats)
        if (info.format == format) return info;
    return kFormats[0];
}

}  // namespace

std::optional<Format> FormatFromName(std::string_view name) {
    for (const auto &info : kFormats)
        if (zcommon::AsciiEqualIgnoringCase(info.name, name)) return info.format;
    return std::nullopt;
}

std::optional<Format> FormatFromFileName(std::string_view fileName) {
    const size_t slash = fileName.find_last_of("/\\");
    // Directories are cut off first so that a dot in one is not taken for an extension:
    // "out.png/plot" gives "plot", which has none.
    const std::string_view base = slash == std::string_view::npos ? fileName : fileName.substr(slash + 1);
    const size_t dot = base.find_last_of('.');
    // A leading dot alone marks no extension, so ".png" yields nothing while "a.png" yields Png.
    if (dot == std::string_view::npos || dot == 0) return std::nullopt;
    const std::string_view extension = base.substr(dot);
    for (const auto &info : kFormats)
        if (zcommon::AsciiEqualIgnoringCase(info.extension, extension)) return info.format;
    return std::nullopt;
}

std::string_view FormatName(Format format) { return Info(format).name; }
std::string_view FormatExtension(Format format) { return Info(format).extension; }
bool IsBinary(Format format) { return Info(format).binary; }
bool IsRendered(Format format) { return format != Format::Trace && format != Format::Emf; }

bool IsAvailable(Format format) {
#if defined(ZRENDER_WITHOUT_CAIRO)
    // Without Cairo, Svg is the one rendered format left; Trace and Emf pass because they are not
    // rendered.
    return !IsRendered(format) || format == Format::Svg;
#else
    (void)format;
    return true;
#endif
}

// Each branch must return a format that IsAvailable accepts in that build, since FormatForOutput
// returns it unchecked.
Format DefaultFormat() {
#if defined(__EMSCRIPTEN__)
    return Format::Svg;
#elif defined(ZRENDER_WITHOUT_CAIRO)
    return Format::Emf;
#else
    return Format::Png;
#endif
}

std::string AvailableFormatNames() {
    std::string names;
    for (const auto &info : kFormats) {
        if (!IsAvailable(info.format)) continue;
        if (!names.empty()) names += ", ";
        names += info.name;
    }
    return names;
}

// The result holds either a format and an empty message, or no format and the reason. A given
// format overrides the extension, even when the two disagree.
OutputFormat FormatForOutput(std::string_view fileName, std::optional<Format> given) {
    if (given) {
        if (IsAvailable(*given)) return {given, {}};
        return {std::nullopt, "this build cannot write " + std::string(FormatName(*given)) + " (it writes " +
                                  AvailableFormatNames() + ")"};
    }
    const auto named = fileName == "-" ? std::nullopt : FormatFromFileName(fileName);
    if (!named) return {DefaultFormat(), {}};
    if (IsAvailable(*named)) return {named, {}};
    return {std::nullopt, "this build cannot write " + std::string(FormatName(*named)) + " (\"" +
                              std::string(fileName) + "\"; it writes " + AvailableFormatNames() + ")"};
}

// Availability is not considered here: "a.pdf" counts even in a build that cannot write Pdf.
bool NamesAnOutput(std::string_view name) { return name == "-" || FormatFromFileName(name).has_value(); }

}  // namespace zhost
