// The recorded picture: every call made on a drawing device, in order, as
// plain values. One recorder fills it; each player (trace, EMF, SVG, Cairo)
// reads it. Host events (status callback calls) may be appended by a host that
// wants them interleaved with the drawing calls, as the trace shows them.
#pragma once

#include <cstdint>
#include <string>
#include <variant>
#include <vector>

#include "qzgdi/dl.h"
#include "zcommon/image_rows.h"

namespace qzgdi {

// Calls whose one argument is an integer code.
enum class IntAttr : uint8_t {
    PictureOptionA,
    PictureOptionB,
    PictureOptionC,
    SelectFont,
    LineStyle,
    BorderStyle,
    MixMode,
    BackgroundMode,
    MarkerSymbol,
    FillStyle,
    FillPattern,
    FillHatch,
    FillColor,
    LineColor,
    MarkerColor,
    TextColor,
    BorderColor,
    AreaEdges,
};

// Calls whose one argument is a real.
enum class RealAttr : uint8_t { LineWidth, BorderWidth, MarkerSize, CharHeight, CharShear };

// Calls without arguments.
enum class Marker : uint8_t {
    FinishOutput,
    CloseOutput,
    AbortOutput,
    EndPictureHeader,
    EndPicture,
    BeginArea,
    EndArea,
    CloseFigure,
    EndImage,
};

struct Rgb {
    int32_t red = 0, green = 0, blue = 0;
    bool operator==(const Rgb &) const = default;
};

struct Rect {
    double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    bool operator==(const Rect &) const = default;
};

namespace rec {
struct SetDeviceNames { std::string text1, text2, text3; };
struct OpenOutput { std::string name, text; };
struct StartOutput { std::string name; };
struct Bare { Marker which; };
struct SetInt { IntAttr attr; int32_t value; };
struct SetReal { RealAttr attr; double value; };
struct BeginPicture { std::string description; };
struct SetPictureFrame { Rect frame; };
struct SetScale { int32_t mode; double scale; };
struct SetWindow { Rect window; };
struct SetPalette { int32_t first; std::vector<Rgb> colors; };
struct DeclareFonts { std::vector<std::string> names; };
struct SetViewingWindow { Rect window; };
struct SetCharAngle { double upX, upY, baseX, baseY; };
struct SetTextAlignment { int32_t horizontal, vertical; };
struct Polyline { std::vector<DlPoint> points; };
struct Polymarker { std::vector<DlPoint> points; };
struct FullArc { DlPoint centre; int32_t box[4]; };  // x1 y1 x2 y2: the two axis ends
struct Arc { DlPoint centre, axisEnd1, axisEnd2, start, end; };  // start, end relative to centre
struct Text { DlPoint position; int32_t final; std::string text; };
struct TextFitted { double width, height; DlPoint position; int32_t final; std::string text; };
struct BeginImage { Rect rect; int32_t width, height, depth, a, b, c, d; };
// rows: `rows` rows of `width` pixels, each padded to whole 32-bit words.
struct ImageRows { Rect rect; int32_t width, rows, depth, flag; std::vector<uint8_t> bytes; };
// A call of the host's status callback, appended by the host.
struct Status { int32_t kind, code, value1, value2, severity; };
}  // namespace rec

using Record = std::variant<rec::SetDeviceNames, rec::OpenOutput, rec::StartOutput, rec::Bare, rec::SetInt,
                            rec::SetReal, rec::BeginPicture, rec::SetPictureFrame, rec::SetScale, rec::SetWindow,
                            rec::SetPalette, rec::DeclareFonts, rec::SetViewingWindow, rec::SetCharAngle,
                            rec::SetTextAlignment, rec::Polyline, rec::Polymarker, rec::FullArc, rec::Arc,
                            rec::Text, rec::TextFitted, rec::BeginImage, rec::ImageRows, rec::Status>;

using Recording = std::vector<Record>;

// Bytes in one image row of `width` pixels at `depth` (-1: one bit, -4: four bits a pixel).
inline int32_t ImageStride(int32_t width, int32_t depth) {
    return zcommon::ImageRowBytes(width, depth == -4 ? 4 : 1);
}

}  // namespace qzgdi
