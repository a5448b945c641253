// Output formats of a conversion, how they are named, which this build
// draws, and the one rule by which an output's name chooses its format.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace zhost {

enum class Format { Trace, Emf, Svg, Pdf, Png, Ps, Eps };

// "png" -> Png; nothing for an unknown name. Case does not matter.
std::optional<Format> FormatFromName(std::string_view name);
// The format an output file name asks for by its extension.
std::optional<Format> FormatFromFileName(std::string_view fileName);
std::string_view FormatName(Format format);
// ".png" for Png.
std::string_view FormatExtension(Format format);
// Formats written as bytes that would garble a terminal.
bool IsBinary(Format format);
// Formats drawn by the render library (everything but the trace and EMF).
bool IsRendered(Format format);
// Whether this build can write the format (builds without Cairo draw SVG alone).
bool IsAvailable(Format format);
// "trace, emf, svg, pdf, png, ps, eps" — the names this build accepts.
std::string AvailableFormatNames();
// The format of an output whose name does not tell it: PNG where Cairo is
// built in, EMF in the Windows converter, SVG in the WebAssembly build.
Format DefaultFormat();

// The format of the output `fileName` ("-": standard output), `given` the
// format asked for by name, if any; or why it cannot be written. Every front
// end follows it: a format given wins; else the extension names the format;
// else it is the build's default.
struct OutputFormat {
    std::optional<Format> format;
    std::string refusal;  // when `format` is empty
};
OutputFormat FormatForOutput(std::string_view fileName, std::optional<Format> given);
// Whether `name` is taken as an output when it follows the input on a
// command line: "-", or an extension naming a format, drawn by this build or not.
bool NamesAnOutput(std::string_view name);

}  // namespace zhost
