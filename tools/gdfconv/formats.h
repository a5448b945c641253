// Output formats of the converter and how they are named.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace gdfconv {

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
// Whether this build can write the format.
bool IsAvailable(Format format);
// "trace, emf, svg, pdf, png, ps, eps" — the names this build accepts.
std::string AvailableFormatNames();
// The format of an output whose name does not tell it.
Format DefaultFormat();

}  // namespace gdfconv
