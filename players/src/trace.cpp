#include "zplayers/trace.h"

#include <charconv>
#include <ostream>

#include "shortest_real.h"
#include "zplayers/operations.h"

namespace qzgdi {
namespace {

// Builds one line: the name, then each argument after a single blank.
class Line {
public:
    explicit Line(std::string_view name) : text_(name) {}

    Line &Int(int64_t value) { return Token(std::to_string(value)); }
    Line &Real(double value) { return Token(FormatReal(value)); }
    Line &Text(std::string_view bytes) { return Token(FormatText(bytes)); }
    Line &Point(const DlPoint &point) { return Real(point.x).Real(point.y); }
    Line &Box(const Rect &rect) { return Real(rect.x0).Real(rect.y0).Real(rect.x1).Real(rect.y1); }
    Line &Points(std::span<const DlPoint> points) {
        Int(int64_t(points.size()));
        for (const DlPoint &point : points) Point(point);
        return *this;
    }
    // Image rows; an empty block adds no token (no blank at the end of the line).
    Line &Bytes(std::span<const uint8_t> bytes) {
        if (bytes.empty()) return *this;
        static constexpr char kHex[] = "0123456789abcdef";
        std::string hex;
        hex.reserve(bytes.size() * 2);
        for (uint8_t byte : bytes) {
            hex += kHex[byte >> 4];
            hex += kHex[byte & 15];
        }
        return Token(hex);
    }

    std::string Take() { return std::move(text_); }

private:
    Line &Token(std::string_view token) {
        text_ += ' ';
        text_ += token;
        return *this;
    }
    std::string text_;
};

template <class... Handlers>
struct Overloaded : Handlers... {
    using Handlers::operator()...;
};
template <class... Handlers>
Overloaded(Handlers...) -> Overloaded<Handlers...>;

using detail::OperationOf;
namespace op = detail::op;

}  // namespace

std::string FormatReal(double value) {
#ifdef __EMSCRIPTEN__
    return detail::ShortestReal(value);  // its standard library has no to_chars for reals
#else
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    return std::string(buffer, result.ptr);
#endif
}

std::string FormatText(std::string_view bytes) {
    static constexpr char kHex[] = "0123456789abcdef";
    std::string text = "\"";
    for (char c : bytes) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte == '"' || byte == '\\') {
            text += '\\';
            text += c;
        } else if (byte >= 0x20 && byte <= 0x7E) {
            text += c;
        } else {
            text += "\\x";
            text += kHex[byte >> 4];
            text += kHex[byte & 15];
        }
    }
    text += '"';
    return text;
}

std::string TraceLine(const Record &record) {
    return std::visit(
        Overloaded{
            [](const rec::SetDeviceNames &r) {
                return Line(op::SetDeviceNames.name).Text(r.text1).Text(r.text2).Text(r.text3).Take();
            },
            [](const rec::OpenOutput &r) { return Line(op::OpenOutput.name).Text(r.name).Text(r.text).Take(); },
            [](const rec::StartOutput &r) { return Line(op::StartOutput.name).Text(r.name).Take(); },
            [](const rec::Bare &r) { return Line(OperationOf(r.which).name).Take(); },
            [](const rec::SetInt &r) { return Line(OperationOf(r.attr).name).Int(r.value).Take(); },
            [](const rec::SetReal &r) { return Line(OperationOf(r.attr).name).Real(r.value).Take(); },
            [](const rec::BeginPicture &r) { return Line(op::BeginPicture.name).Text(r.description).Take(); },
            [](const rec::SetPictureFrame &r) { return Line(op::SetPictureFrame.name).Box(r.frame).Take(); },
            [](const rec::SetScale &r) { return Line(op::SetScale.name).Int(r.mode).Real(r.scale).Take(); },
            [](const rec::SetWindow &r) { return Line(op::SetWindow.name).Box(r.window).Take(); },
            [](const rec::SetPalette &r) {
                Line line(op::SetPalette.name);
                line.Int(r.first).Int(int64_t(r.colors.size()));
                for (const Rgb &c : r.colors) line.Int(c.red).Int(c.green).Int(c.blue);
                return line.Take();
            },
            [](const rec::DeclareFonts &r) {
                Line line(op::DeclareFonts.name);
                line.Int(int64_t(r.names.size()));
                for (std::string_view name : r.names) line.Text(name);
                return line.Take();
            },
            [](const rec::SetViewingWindow &r) { return Line(op::SetViewingWindow.name).Box(r.window).Take(); },
            [](const rec::SetCharAngle &r) {
                return Line(op::SetCharAngle.name).Real(r.upX).Real(r.upY).Real(r.baseX).Real(r.baseY).Take();
            },
            [](const rec::SetTextAlignment &r) {
                return Line(op::SetTextAlignment.name).Int(r.horizontal).Int(r.vertical).Take();
            },
            [](const rec::Polyline &r) { return Line(op::Polyline.name).Points(r.points).Take(); },
            [](const rec::Polymarker &r) { return Line(op::Polymarker.name).Points(r.points).Take(); },
            [](const rec::FullArc &r) {
                return Line(op::FullArc.name)
                    .Point(r.centre).Int(r.box[0]).Int(r.box[1]).Int(r.box[2]).Int(r.box[3])
                    .Take();
            },
            [](const rec::Arc &r) {
                return Line(op::Arc.name)
                    .Point(r.centre).Point(r.axisEnd1).Point(r.axisEnd2).Point(r.start).Point(r.end)
                    .Take();
            },
            [](const rec::Text &r) { return Line(op::Text.name).Point(r.position).Int(r.final).Text(r.text).Take(); },
            [](const rec::TextFitted &r) {
                return Line(op::TextFitted.name)
                    .Real(r.width).Real(r.height).Point(r.position).Int(r.final).Text(r.text)
                    .Take();
            },
            [](const rec::BeginImage &r) {
                return Line(op::BeginImage.name)
                    .Box(r.rect).Int(r.width).Int(r.height).Int(r.depth).Int(r.a).Int(r.b).Int(r.c).Int(r.d)
                    .Take();
            },
            [](const rec::ImageRows &r) {
                return Line(op::ImageRows.name)
                    .Box(r.rect).Int(r.width).Int(r.rows).Int(r.depth).Int(r.flag).Bytes(r.bytes)
                    .Take();
            },
            [](const rec::Status &r) {
                return Line("Status").Int(r.kind).Int(r.code).Int(r.value1).Int(r.value2).Int(r.severity).Take();
            },
        },
        record);
}

void WriteTrace(RecordSpan recording, std::ostream &out) {
    for (const Record &record : recording) out << TraceLine(record) << '\n';
}

}  // namespace qzgdi
