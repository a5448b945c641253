#include "zplayers/trace.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <new>
#include <stdexcept>
#include <ostream>

#include "shortest_real.h"
#include "zplayers/operations.h"

namespace qzgdi {
namespace {

constexpr char kHex[] = "0123456789abcdef";

// The two digits of every byte, for the rows of images (the bulk of a
// large trace): one look-up a byte, through plain pointers.
struct HexPairs {
    char digits[512];
    constexpr HexPairs() : digits() {
        for (int i = 0; i < 256; ++i) {
            digits[2 * i] = kHex[i >> 4];
            digits[2 * i + 1] = kHex[i & 15];
        }
    }
};
constexpr HexPairs kHexPairs;

// The rows of an image that its picture never filled are zeros, often
// hundreds of megabytes of them: a run of zero bytes is found a block at a
// time and written at once.
constexpr size_t kZeroBlock = 4096;
constexpr uint8_t kZeros[kZeroBlock] = {};

size_t ZeroRun(const uint8_t *from, const uint8_t *end) {
    const uint8_t *run = from;
    while (size_t(end - run) >= kZeroBlock && std::memcmp(run, kZeros, kZeroBlock) == 0) run += kZeroBlock;
    while (run != end && *run == 0) ++run;
    return size_t(run - from);
}

// A quoted text token: printable bytes as they are, '"' and '\\' escaped,
// every other byte as \xHH.
void AppendText(std::string &out, std::string_view bytes) {
    out += '"';
    for (char c : bytes) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte == '"' || byte == '\\') {
            out += '\\';
            out += c;
        } else if (byte >= 0x20 && byte <= 0x7E) {
            out += c;
        } else {
            out += "\\x";
            out += kHex[byte >> 4];
            out += kHex[byte & 15];
        }
    }
    out += '"';
}

constexpr size_t kChunk = 64 * 1024;

// Appends one line to `out`: the name, then each argument after a single blank.
// With a `sink`, image rows go out through it as they are written, so that a
// line of a huge image never stands whole in memory.
class Line {
public:
    Line(std::string &out, std::string_view name, std::ostream *sink = nullptr) : out_(out), sink_(sink) {
        out_ += name;
    }

    Line &Int(int64_t value) {
        char buffer[24];
        const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
        return Token(std::string_view(buffer, size_t(result.ptr - buffer)));
    }
    Line &Real(double value) {
#ifdef __EMSCRIPTEN__
        return Token(detail::ShortestReal(value));  // its standard library has no to_chars for reals
#else
        char buffer[64];
        const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
        return Token(std::string_view(buffer, size_t(result.ptr - buffer)));
#endif
    }
    Line &Text(std::string_view bytes) {
        out_ += ' ';
        AppendText(out_, bytes);
        return *this;
    }
    Line &Point(const DlPoint &point) { return Real(point.x).Real(point.y); }
    Line &Box(const Rect &rect) { return Real(rect.x0).Real(rect.y0).Real(rect.x1).Real(rect.y1); }
    Line &Points(const PointList &points) {
        Int(int64_t(points.size()));
        for (const DlPoint point : points) Point(point);
        return *this;
    }
    // Image rows; an empty block adds no token (no blank at the end of the line).
    Line &Bytes(std::span<const uint8_t> bytes) {
        if (bytes.empty()) return *this;
        out_ += ' ';
        while (!bytes.empty()) {
            const size_t part = sink_ != nullptr ? std::min(bytes.size(), kChunk / 2) : bytes.size();
            const size_t start = out_.size();
            out_.resize(start + part * 2);
            char *hex = out_.data() + start;
            const char *pairs = kHexPairs.digits;
            for (const uint8_t *from = bytes.data(), *end = from + part; from != end;) {
                if (*from == 0) {
                    const size_t zeros = ZeroRun(from, end);
                    std::memset(hex, '0', 2 * zeros);
                    hex += 2 * zeros;
                    from += zeros;
                    continue;
                }
                const char *pair = pairs + 2 * size_t(*from++);
                hex[0] = pair[0];
                hex[1] = pair[1];
                hex += 2;
            }
            bytes = bytes.subspan(part);
            if (sink_ != nullptr && out_.size() >= kChunk) {
                sink_->write(out_.data(), std::streamsize(out_.size()));
                out_.clear();
            }
        }
        return *this;
    }

private:
    Line &Token(std::string_view token) {
        out_ += ' ';
        out_ += token;
        return *this;
    }
    std::string &out_;
    std::ostream *sink_;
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
    std::string text;
    AppendText(text, bytes);
    return text;
}

namespace {

void AppendLine(std::string &out, const Record &record, std::ostream *sink = nullptr) {
    std::visit(
        Overloaded{
            [&out](const rec::SetDeviceNames &r) {
                Line(out, op::SetDeviceNames.name).Text(r.text1).Text(r.text2).Text(r.text3);
            },
            [&out](const rec::OpenOutput &r) { Line(out, op::OpenOutput.name).Text(r.name).Text(r.text); },
            [&out](const rec::StartOutput &r) { Line(out, op::StartOutput.name).Text(r.name); },
            [&out](const rec::Bare &r) { Line(out, OperationOf(r.which).name); },
            [&out](const rec::SetInt &r) { Line(out, OperationOf(r.attr).name).Int(r.value); },
            [&out](const rec::SetReal &r) { Line(out, OperationOf(r.attr).name).Real(r.value); },
            [&out](const rec::BeginPicture &r) { Line(out, op::BeginPicture.name).Text(r.description); },
            [&out](const rec::SetPictureFrame &r) { Line(out, op::SetPictureFrame.name).Box(r.frame); },
            [&out](const rec::SetScale &r) { Line(out, op::SetScale.name).Int(r.mode).Real(r.scale); },
            [&out](const rec::SetWindow &r) { Line(out, op::SetWindow.name).Box(r.window); },
            [&out](const rec::SetPalette &r) {
                Line line(out, op::SetPalette.name);
                line.Int(r.first).Int(int64_t(r.colors.size()));
                for (const Rgb &c : r.colors) line.Int(c.red).Int(c.green).Int(c.blue);
            },
            [&out](const rec::DeclareFonts &r) {
                Line line(out, op::DeclareFonts.name);
                line.Int(int64_t(r.names.size()));
                for (std::string_view name : r.names) line.Text(name);
            },
            [&out](const rec::SetViewingWindow &r) { Line(out, op::SetViewingWindow.name).Box(r.window); },
            [&out](const rec::SetCharAngle &r) {
                Line(out, op::SetCharAngle.name).Real(r.upX).Real(r.upY).Real(r.baseX).Real(r.baseY);
            },
            [&out](const rec::SetTextAlignment &r) {
                Line(out, op::SetTextAlignment.name).Int(r.horizontal).Int(r.vertical);
            },
            [&out](const rec::Polyline &r) { Line(out, op::Polyline.name).Points(r.points); },
            [&out](const rec::Polymarker &r) { Line(out, op::Polymarker.name).Points(r.points); },
            [&out](const rec::FullArc &r) {
                Line(out, op::FullArc.name)
                    .Point(r.centre).Int(r.box[0]).Int(r.box[1]).Int(r.box[2]).Int(r.box[3]);
            },
            [&out](const rec::Arc &r) {
                Line(out, op::Arc.name)
                    .Point(r.centre).Point(r.axisEnd1).Point(r.axisEnd2).Point(r.start).Point(r.end);
            },
            [&out](const rec::Text &r) { Line(out, op::Text.name).Point(r.position).Int(r.final).Text(r.text); },
            [&out](const rec::TextFitted &r) {
                Line(out, op::TextFitted.name)
                    .Real(r.width).Real(r.height).Point(r.position).Int(r.final).Text(r.text);
            },
            [&out](const rec::BeginImage &r) {
                Line(out, op::BeginImage.name)
                    .Box(r.rect).Int(r.width).Int(r.height).Int(r.depth).Int(r.a).Int(r.b).Int(r.c).Int(r.d);
            },
            [&out, sink](const rec::ImageRows &r) {
                Line(out, op::ImageRows.name, sink)
                    .Box(r.rect).Int(r.width).Int(r.rows).Int(r.depth).Int(r.flag).Bytes(r.bytes);
            },
            [&out](const rec::Status &r) {
                Line(out, "Status").Int(r.kind).Int(r.code).Int(r.value1).Int(r.value2).Int(r.severity);
            },
        },
        record);
}

}  // namespace

std::string TraceLine(const Record &record) {
    std::string line;
    AppendLine(line, record);
    return line;
}

// Lines go out through one buffer, written whenever it holds 64 KiB.
bool WriteTrace(RecordSpan recording, std::ostream &out) {
    try {
        std::string buffer;
        buffer.reserve(kChunk * 2);
        for (const Record &record : recording) {
            if (!out) return false;
            AppendLine(buffer, record, &out);
            buffer += '\n';
            if (buffer.size() >= kChunk) {
                out.write(buffer.data(), std::streamsize(buffer.size()));
                buffer.clear();
            }
        }
        out.write(buffer.data(), std::streamsize(buffer.size()));
        return bool(out);
    } catch (const std::bad_alloc &) {
    } catch (const std::length_error &) {
    }
    out.setstate(std::ios::badbit);
    return false;
}

}  // namespace qzgdi
