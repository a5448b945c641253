#include "zplayers/trace.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <new>
#include <stdexcept>
#include <ostream>
#include <type_traits>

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

constexpr size_t kChunk = 64 * 1024;

// The text of a trace as it is made: one block with a cursor, room asked for
// before each token (a token is short, so the check is one comparison). With
// a sink, whatever is made goes out whenever the block is full, so that a
// line of a huge image never stands whole in memory; without one the block
// grows.
class TextBuffer {
public:
    explicit TextBuffer(std::ostream *sink = nullptr) : sink_(sink) { block_.resize(sink != nullptr ? 2 * kChunk : 256); }

    // At least `bytes` free bytes at the cursor.
    char *Room(size_t bytes) {
        if (block_.size() - used_ < bytes) Make(bytes);
        return block_.data() + used_;
    }
    void Advance(const char *to) { used_ = size_t(to - block_.data()); }
    void Put(std::string_view text) {
        char *at = Room(text.size());
        std::memcpy(at, text.data(), text.size());
        used_ += text.size();
    }
    void Put(char c) {
        *Room(1) = c;
        ++used_;
    }
    // Writes what is made once a chunk of it is ready.
    void EndLine() {
        Put('\n');
        if (sink_ != nullptr && used_ >= kChunk) Flush();
    }
    void Flush() {
        if (sink_ != nullptr && used_ != 0) sink_->write(block_.data(), std::streamsize(used_));
        used_ = 0;
    }
    std::string Take() {
        block_.resize(used_);
        used_ = 0;
        return std::move(block_);
    }

private:
    void Make(size_t bytes) {
        if (sink_ != nullptr) Flush();
        if (block_.size() - used_ < bytes) block_.resize(std::max(2 * block_.size(), used_ + bytes));
    }
    std::string block_;  // its size is the capacity; `used_` of it is made
    size_t used_ = 0;
    std::ostream *sink_;
};

// The longest text of a double or an integer (to_chars: "-2.2250738585072014e-308").
constexpr size_t kNumberRoom = 32;

char *PutInt(char *at, int64_t value) { return std::to_chars(at, at + kNumberRoom, value).ptr; }

// What the shortest form of a double gives for a whole number below 10^5 in
// magnitude (not -0) is its integer digits (up to five digits fixed notation
// is never longer than scientific), so these skip the general search.
bool SmallWhole(double value) { return value > -1e5 && value < 1e5 && double(int32_t(value)) == value && !(value == 0 && std::signbit(value)); }

char *PutReal(char *at, double value) {
    if (SmallWhole(value)) return PutInt(at, int32_t(value));
#ifdef __EMSCRIPTEN__
    const std::string text = detail::ShortestReal(value);  // its standard library has no to_chars for reals
    std::memcpy(at, text.data(), text.size());
    return at + text.size();
#else
    return std::to_chars(at, at + kNumberRoom, value).ptr;
#endif
}

// A quoted text token: printable bytes as they are, '"' and '\\' escaped,
// every other byte as \xHH.
void PutText(TextBuffer &out, std::string_view bytes) {
    out.Put('"');
    constexpr size_t kPiece = 4096;
    while (!bytes.empty()) {
        const size_t part = std::min(bytes.size(), kPiece);
        char *at = out.Room(4 * part);
        for (char c : bytes.substr(0, part)) {
            const auto byte = static_cast<unsigned char>(c);
            if (byte == '"' || byte == '\\') {
                *at++ = '\\';
                *at++ = c;
            } else if (byte >= 0x20 && byte <= 0x7E) {
                *at++ = c;
            } else {
                at[0] = '\\';
                at[1] = 'x';
                at[2] = kHex[byte >> 4];
                at[3] = kHex[byte & 15];
                at += 4;
            }
        }
        out.Advance(at);
        bytes.remove_prefix(part);
    }
    out.Put('"');
}

// The points of a packed list, read in their own form: whole 16-bit
// coordinates need no conversion through a double.
template <class T>
void PutPackedPoints(TextBuffer &out, const void *bytes, size_t count) {
    const auto *from = static_cast<const uint8_t *>(bytes);
    for (size_t i = 0; i < count; ++i, from += 2 * sizeof(T)) {
        T xy[2];
        std::memcpy(xy, from, sizeof xy);
        char *at = out.Room(2 * kNumberRoom + 2);
        *at++ = ' ';
        if constexpr (std::is_same_v<T, int16_t>) at = PutInt(at, xy[0]);
        else at = PutReal(at, double(xy[0]));
        *at++ = ' ';
        if constexpr (std::is_same_v<T, int16_t>) at = PutInt(at, xy[1]);
        else at = PutReal(at, double(xy[1]));
        out.Advance(at);
    }
}

// Appends one line (without its line feed): the name, then each argument
// after a single blank.
class Line {
public:
    Line(TextBuffer &out, std::string_view name) : out_(out) { out_.Put(name); }

    Line &Int(int64_t value) {
        char *at = out_.Room(kNumberRoom + 1);
        *at++ = ' ';
        out_.Advance(PutInt(at, value));
        return *this;
    }
    Line &Real(double value) {
        char *at = out_.Room(kNumberRoom + 1);
        *at++ = ' ';
        out_.Advance(PutReal(at, value));
        return *this;
    }
    Line &Text(std::string_view bytes) {
        out_.Put(' ');
        PutText(out_, bytes);
        return *this;
    }
    Line &Point(const DlPoint &point) { return Real(point.x).Real(point.y); }
    Line &Box(const Rect &rect) { return Real(rect.x0).Real(rect.y0).Real(rect.x1).Real(rect.y1); }
    Line &Points(const PointList &points) {
        Int(int64_t(points.size()));
        switch (points.form()) {
        case PointList::Form::Int16: PutPackedPoints<int16_t>(out_, points.bytes(), points.size()); break;
        case PointList::Form::Int32: PutPackedPoints<int32_t>(out_, points.bytes(), points.size()); break;
        case PointList::Form::Floats: PutPackedPoints<float>(out_, points.bytes(), points.size()); break;
        case PointList::Form::Doubles: PutPackedPoints<double>(out_, points.bytes(), points.size()); break;
        }
        return *this;
    }
    // Image rows; an empty block adds no token (no blank at the end of the line).
    Line &Bytes(std::span<const uint8_t> bytes) {
        if (bytes.empty()) return *this;
        out_.Put(' ');
        while (!bytes.empty()) {
            const size_t part = std::min(bytes.size(), kChunk / 2);
            char *hex = out_.Room(2 * part);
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
            out_.Advance(hex);
            bytes = bytes.subspan(part);
        }
        return *this;
    }

private:
    TextBuffer &out_;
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
    char buffer[kNumberRoom];
    return std::string(buffer, PutReal(buffer, value));
}

std::string FormatText(std::string_view bytes) {
    TextBuffer text;
    PutText(text, bytes);
    return text.Take();
}

namespace {

void AppendLine(TextBuffer &out, const Record &record) {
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
            [&out](const rec::ImageRows &r) {
                Line(out, op::ImageRows.name)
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
    TextBuffer line;
    AppendLine(line, record);
    return line.Take();
}

// Lines go out through one block, written whenever it holds 64 KiB.
bool WriteTrace(RecordSpan recording, std::ostream &out) {
    try {
        TextBuffer buffer(&out);
        for (const Record &record : recording) {
            if (!out) return false;
            AppendLine(buffer, record);
            buffer.EndLine();
        }
        buffer.Flush();
        return bool(out);
    } catch (const std::bad_alloc &) {
    } catch (const std::length_error &) {
    }
    out.setstate(std::ios::badbit);
    return false;
}

}  // namespace qzgdi
