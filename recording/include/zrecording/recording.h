// The recorded picture: every call made on a drawing device, in order, as
// plain values packed one after another into one growing block of bytes. The
// drawing library fills it; each player (trace, EMF, SVG, Cairo) reads it
// through RecordSpan, whose records are views into those bytes (no copy, no
// allocation per call). Host events (status callback calls) may be appended
// by a host that wants them interleaved with the drawing calls, as the trace
// shows them.
//
// The bytes are also what a capture of the drawing library hands to its host
// (DlCaptureData), so a host reads them with RecordSpan::FromBytes.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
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

// The font names of DlDeclareFonts: either names held by the caller (when a
// record is built) or names packed in a recording (when it is read).
class TextList {
public:
    TextList() = default;
    TextList(std::span<const std::string> names) : names_(names), count_(names.size()) {}
    TextList(const std::vector<std::string> &names) : TextList(std::span<const std::string>(names)) {}
    // `count` texts, each a 32-bit length and its bytes.
    static TextList Packed(const uint8_t *bytes, size_t count) {
        TextList list;
        list.packed_ = bytes;
        list.count_ = count;
        return list;
    }

    class Iterator {
    public:
        using value_type = std::string_view;
        using difference_type = std::ptrdiff_t;
        std::string_view operator*() const;
        Iterator &operator++();
        Iterator operator++(int) {
            Iterator before = *this;
            ++*this;
            return before;
        }
        bool operator==(const Iterator &other) const { return index_ == other.index_; }

    private:
        friend class TextList;
        const TextList *list_ = nullptr;
        size_t index_ = 0;
        const uint8_t *at_ = nullptr;
    };

    Iterator begin() const;
    Iterator end() const;
    size_t size() const { return count_; }
    bool empty() const { return count_ == 0; }

private:
    std::span<const std::string> names_;
    const uint8_t *packed_ = nullptr;
    size_t count_ = 0;
};

// The points of a polyline or polymarker: the caller's doubles when a record
// is built, or the recording's, kept in the smallest form that gives every
// value back exactly (16-bit or 32-bit integers, floats, or doubles). Read by
// value: a point of the list is a DlPoint equal, bit for bit, to the one
// that was recorded.
class PointList {
public:
    enum class Form : uint8_t { Doubles, Int16, Int32, Floats };

    PointList() = default;
    PointList(std::span<const DlPoint> points) : bytes_(points.data()), count_(points.size()) {}
    PointList(const std::vector<DlPoint> &points) : PointList(std::span<const DlPoint>(points)) {}
    PointList(const DlPoint *points, size_t count) : PointList(std::span<const DlPoint>(points, count)) {}
    template <size_t N> PointList(const DlPoint (&points)[N]) : PointList(std::span<const DlPoint>(points)) {}
    // `count` points in `form` at `bytes` (aligned for the form's values).
    static PointList Packed(const void *bytes, size_t count, Form form) {
        PointList list;
        list.bytes_ = bytes;
        list.count_ = count;
        list.form_ = form;
        return list;
    }
    // Bytes one point takes in `form`.
    static constexpr size_t PointBytes(Form form) {
        return form == Form::Int16 ? 4 : form == Form::Doubles ? 16 : 8;
    }

    size_t size() const { return count_; }
    bool empty() const { return count_ == 0; }
    Form form() const { return form_; }
    const void *bytes() const { return bytes_; }
    DlPoint operator[](size_t index) const {
        const auto *at = static_cast<const uint8_t *>(bytes_) + index * PointBytes(form_);
        switch (form_) {
        case Form::Int16: return Pair<int16_t>(at);
        case Form::Int32: return Pair<int32_t>(at);
        case Form::Floats: return Pair<float>(at);
        case Form::Doubles: break;
        }
        return Pair<double>(at);
    }
    DlPoint front() const { return (*this)[0]; }
    DlPoint back() const { return (*this)[count_ - 1]; }

    class Iterator {
    public:
        using iterator_category = std::forward_iterator_tag;
        using value_type = DlPoint;
        using difference_type = std::ptrdiff_t;
        using reference = DlPoint;
        using pointer = void;
        Iterator() = default;
        Iterator(const PointList *list, size_t index) : list_(list), index_(index) {}
        DlPoint operator*() const { return (*list_)[index_]; }
        Iterator &operator++() {
            ++index_;
            return *this;
        }
        Iterator operator++(int) {
            Iterator before = *this;
            ++index_;
            return before;
        }
        bool operator==(const Iterator &other) const { return index_ == other.index_; }

    private:
        const PointList *list_ = nullptr;
        size_t index_ = 0;
    };
    Iterator begin() const { return Iterator(this, 0); }
    Iterator end() const { return Iterator(this, count_); }

private:
    template <class T> static DlPoint Pair(const uint8_t *at) {
        T xy[2];
        std::memcpy(xy, at, sizeof xy);
        return DlPoint{double(xy[0]), double(xy[1])};
    }

    const void *bytes_ = nullptr;
    size_t count_ = 0;
    Form form_ = Form::Doubles;
};

// One record per kind of call. The texts and arrays are views: into the
// recording when read, into the caller's values when a record is appended.
namespace rec {
struct SetDeviceNames { std::string_view text1, text2, text3; };
struct OpenOutput { std::string_view name, text; };
struct StartOutput { std::string_view name; };
struct Bare { Marker which; };
struct SetInt { IntAttr attr; int32_t value; };
struct SetReal { RealAttr attr; double value; };
struct BeginPicture { std::string_view description; };
struct SetPictureFrame { Rect frame; };
struct SetScale { int32_t mode; double scale; };
struct SetWindow { Rect window; };
struct SetPalette { int32_t first; std::span<const Rgb> colors; };
struct DeclareFonts { TextList names; };
struct SetViewingWindow { Rect window; };
struct SetCharAngle { double upX, upY, baseX, baseY; };
struct SetTextAlignment { int32_t horizontal, vertical; };
struct Polyline { PointList points; };
struct Polymarker { PointList points; };
struct FullArc { DlPoint centre; int32_t box[4]; };  // x1 y1 x2 y2: the two axis ends
struct Arc { DlPoint centre, axisEnd1, axisEnd2, start, end; };  // start, end relative to centre
struct Text { DlPoint position; int32_t final; std::string_view text; };
struct TextFitted { double width, height; DlPoint position; int32_t final; std::string_view text; };
struct BeginImage { Rect rect; int32_t width, height, depth, a, b, c, d; };
// rows: `rows` rows of `width` pixels, each padded to whole 32-bit words.
struct ImageRows { Rect rect; int32_t width, rows, depth, flag; std::span<const uint8_t> bytes; };
// A call of the host's status callback, appended by the host.
struct Status { int32_t kind, code, value1, value2, severity; };
}  // namespace rec

using Record = std::variant<rec::SetDeviceNames, rec::OpenOutput, rec::StartOutput, rec::Bare, rec::SetInt,
                            rec::SetReal, rec::BeginPicture, rec::SetPictureFrame, rec::SetScale, rec::SetWindow,
                            rec::SetPalette, rec::DeclareFonts, rec::SetViewingWindow, rec::SetCharAngle,
                            rec::SetTextAlignment, rec::Polyline, rec::Polymarker, rec::FullArc, rec::Arc,
                            rec::Text, rec::TextFitted, rec::BeginImage, rec::ImageRows, rec::Status>;

// The index of `Kind` among the alternatives of Record.
template <class Kind, size_t I = 0> constexpr size_t RecordIndex() {
    static_assert(I < std::variant_size_v<Record>, "not a kind of record");
    if constexpr (std::is_same_v<std::variant_alternative_t<I, Record>, Kind>) return I;
    else return RecordIndex<Kind, I + 1>();
}

// A run of packed records, read in order. Bytes that do not hold a whole
// record end the run: a damaged block never reads outside itself.
class RecordSpan {
public:
    RecordSpan() = default;
    RecordSpan(const uint8_t *bytes, size_t size) : bytes_(bytes), size_(size) {}
    // Bytes handed over by a capture (8-byte aligned, as the library allocates them).
    static RecordSpan FromBytes(const void *bytes, size_t size);

    class Iterator {
    public:
        using value_type = Record;
        using difference_type = std::ptrdiff_t;
        Iterator() = default;
        Iterator(const uint8_t *at, const uint8_t *end) : at_(at), end_(end) { Settle(); }
        Record operator*() const;
        // Walks of millions of records step here: kept inline, where the
        // header's first fields are read (see kSizeBytes, kKindOffset). A
        // packed record (see kRunShift) is stepped through call by call.
        Iterator &operator++() {
            if ((at_[kSubOffset] >> kRunShift) > part_) {
                ++part_;
                return *this;
            }
            part_ = 0;
            uint32_t size;
            std::memcpy(&size, at_, sizeof size);
            at_ += size;
            Settle();
            return *this;
        }
        Iterator operator++(int) {
            Iterator before = *this;
            ++*this;
            return before;
        }
        bool operator==(const Iterator &other) const { return at_ == other.at_ && part_ == other.part_; }
        // Where this record begins in the bytes (a packed record's calls share it).
        const uint8_t *position() const { return at_; }
        // Which of a packed record's calls this is (0 for a record of one).
        unsigned part() const { return part_; }
        // The alternative of Record this record reads as, told by its header
        // alone: a walk that looks for one kind reads no other.
        size_t index() const { return at_[kKindOffset]; }

        // Every record begins with its size in bytes (32 bits, a multiple of
        // 8 that counts the 8-byte header) and, after it, its kind (8 bits).
        static constexpr size_t kHeaderBytes = 8, kKindOffset = 4;
        // The sub-code (8 bits) follows the kind. A sub-code of 32 or more
        // marks a packed record: its top three bits count the calls it
        // holds beyond the first. Only integer attributes are packed (a
        // colour order's calls: the same value for consecutive attributes),
        // and status calls (a progress report made again).
        static constexpr size_t kSubOffset = 5;
        static constexpr unsigned kRunShift = 5;

    private:
        // An incomplete record, or one of no kind, ends the run.
        void Settle() {
            if (at_ == end_) return;
            const size_t left = size_t(end_ - at_);
            if (left >= kHeaderBytes) {
                uint32_t size;
                std::memcpy(&size, at_, sizeof size);
                if (size >= kHeaderBytes && size % 8 == 0 && size <= left &&
                    at_[kKindOffset] < std::variant_size_v<Record> &&
                    (at_[kSubOffset] >> kRunShift == 0 ||
                     ((at_[kKindOffset] == RecordIndex<rec::SetInt>() ||
                       at_[kKindOffset] == RecordIndex<rec::Status>()) &&
                      size == kHeaderBytes)))
                    return;
            }
            at_ = end_;
        }
        const uint8_t *at_ = nullptr;
        const uint8_t *end_ = nullptr;
        unsigned part_ = 0;
    };

    Iterator begin() const { return Iterator(bytes_, bytes_ + size_); }
    Iterator end() const { return Iterator(bytes_ + size_, bytes_ + size_); }
    bool empty() const { return begin() == end(); }
    // How many records; walks the run.
    size_t size() const { return size_t(std::distance(begin(), end())); }
    // The i-th record and the last; walk the run (for tests and small pictures).
    Record operator[](size_t index) const;
    Record back() const;
    // The records from `offset` (a byte offset that began a record) on.
    RecordSpan From(size_t offset) const {
        return offset >= size_ ? RecordSpan(bytes_ + size_, 0) : RecordSpan(bytes_ + offset, size_ - offset);
    }

    const uint8_t *data() const { return bytes_; }
    size_t byteSize() const { return size_; }

private:
    const uint8_t *bytes_ = nullptr;
    size_t size_ = 0;
};

// A growing recording. Appending copies the record's values into the block;
// a record's views may point anywhere until the call returns.
// What the recordings' blocks count against: a host's memory limit. The
// library that records sets it once, before it makes any recording; unset,
// nothing is counted. charge answers false to refuse the bytes.
struct MemoryAccount {
    bool (*charge)(size_t bytes) = nullptr;
    void (*release)(size_t bytes) = nullptr;
};
void SetMemoryAccount(MemoryAccount account);

namespace detail {

MemoryAccount CurrentMemoryAccount();

// One growing block of 8-byte words (so every double in it is aligned),
// counted against the memory account. It grows in place where the
// allocator can (large blocks are remapped, not copied), so the old and the
// new block are not both held while it grows.
class WordBlock {
public:
    WordBlock() = default;
    WordBlock(const WordBlock &other);
    WordBlock &operator=(const WordBlock &other);
    WordBlock(WordBlock &&other) noexcept;
    WordBlock &operator=(WordBlock &&other) noexcept;
    ~WordBlock();

    uint8_t *data() { return reinterpret_cast<uint8_t *>(words_); }
    const uint8_t *data() const { return reinterpret_cast<const uint8_t *>(words_); }
    size_t size() const { return used_; }
    bool empty() const { return used_ == 0; }
    void clear() { used_ = 0; }
    // May throw std::bad_alloc; the block is then unchanged.
    void reserve(size_t bytes);
    // Room for `bytes` more at the end; the new bytes are zero.
    uint8_t *Grow(size_t bytes);
    // The same, with the new bytes left for the caller to fill, every one.
    uint8_t *GrowUnfilled(size_t bytes) {
        if (bytes + margin_ > capacity_ - used_) Reserve(bytes);
        uint8_t *at = data() + used_;
        used_ += bytes;
        return at;
    }
    void Shrink(size_t to) { used_ = to; }
    // Whether `bytes` more fit without growing.
    bool HasRoom(size_t bytes) const { return bytes + margin_ <= capacity_ - used_; }
    // The same as GrowUnfilled, where HasRoom(bytes).
    uint8_t *GrowInRoom(size_t bytes) {
        uint8_t *at = data() + used_;
        used_ += bytes;
        return at;
    }

private:
    void Release();
    // Room for `more` bytes beyond those used and the margin, grown by half at least.
    void Reserve(size_t more);
    // A large block's capacity, in a mapping of its own; false (nothing
    // changed) where the system offers none.
    bool GrowMapped(size_t capacity);
    // Kept free until the block first cannot grow: the calls that end a
    // picture whose recording reached the memory limit (the report of the
    // failure, the closing calls) are recorded in it.
    static constexpr size_t kMargin = 4096;
    size_t margin_ = kMargin;
    uint64_t *words_ = nullptr;
    size_t capacity_ = 0;  // bytes
    size_t used_ = 0;
    // A large block is a mapping of its own, `mapped_` bytes of address space
    // (see LargeBlock in recording.cpp); 0 for one from the allocator.
    size_t mapped_ = 0;
};

}  // namespace detail

class Recording {
public:
    Recording() = default;
    Recording(std::initializer_list<Record> records) {
        for (const Record &record : records) Append(record);
    }

    // May throw std::bad_alloc; the recording is then unchanged.
    void Append(const Record &record);
    // The same for one kind of record (any alternative of Record), without
    // building the variant: what the drawing library records every call with.
    template <class Kind> void Add(const Kind &record) {
        if constexpr (std::is_same_v<Kind, rec::SetInt>) {
            if (AddSmallInt(record.attr, record.value)) return;
        }
        AddRecord(record);
    }
    void push_back(const Record &record) { Append(record); }
    // Appends records read from another recording.
    void Append(RecordSpan records);
    void clear() {
        bytes_.clear();
        packable_ = kNothingPackable;
    }
    void reserve(size_t bytes) { bytes_.reserve(bytes); }
    // Where the next record will begin, as byteSize(), and no record before
    // that takes in any later call: the offset of a boundary kept for later
    // (where an output's calls begin, where a host's events begin) or the
    // bytes handed to a host.
    size_t Seal() {
        packable_ = kNothingPackable;
        return bytes_.size();
    }

    RecordSpan records() const { return RecordSpan(bytes_.data(), bytes_.size()); }
    operator RecordSpan() const { return records(); }
    RecordSpan::Iterator begin() const { return records().begin(); }
    RecordSpan::Iterator end() const { return records().end(); }
    bool empty() const { return bytes_.empty(); }
    size_t size() const { return records().size(); }
    Record operator[](size_t index) const { return records()[index]; }
    Record back() const { return records().back(); }

    // The packed bytes, and where the next record will begin.
    const uint8_t *data() const { return bytes_.data(); }
    size_t byteSize() const { return bytes_.size(); }

private:
    bool AddWholePoints(uint8_t kind, const PointList &points);
public:
    // What Add does for an integer attribute, when it can be done without
    // growing the block and without a record of its own; else false, and
    // nothing is added. Makes no call: the fast path of the drawing library's
    // attribute calls.
    bool TryAddSmallInt(IntAttr attr, int32_t value) noexcept { return AddSmallInt<false>(attr, value); }
    // What Add does for a call without arguments (a header alone, which no
    // later record joins), when the block has room for it; else false.
    bool TryAddBare(Marker which) noexcept {
        if (!bytes_.HasRoom(RecordSpan::Iterator::kHeaderBytes)) return false;
        AddHeaderOnly<false>(uint8_t(RecordIndex<rec::Bare>()), uint8_t(which), 0);
        packable_ = kNothingPackable;
        return true;
    }

private:
    // Integer attributes are most of a picture's calls, and most are small:
    // such a call is a header alone, or joins the last one (see
    // RecordSpan::Iterator::kRunShift). Inline, as it is made millions of
    // times; false (nothing added) for a value that needs a record of its own,
    // or without `mayGrow`, when the block would have to grow.
    template <bool mayGrow = true> bool AddSmallInt(IntAttr attr, int32_t value) {
        constexpr unsigned kShift = RecordSpan::Iterator::kRunShift;
        constexpr auto kKind = uint8_t(RecordIndex<rec::SetInt>());
        constexpr size_t kSub = RecordSpan::Iterator::kSubOffset, kValue = kSub + 1;
        const auto code = unsigned(attr);
        if (value < INT16_MIN || value > INT16_MAX || code >= (1u << kShift)) return false;
        const auto small = uint16_t(int16_t(value));
        if (packable_ != kNothingPackable) {
            uint8_t *last = bytes_.data() + packable_;
            uint16_t lastValue;
            std::memcpy(&lastValue, last + kValue, sizeof lastValue);
            const unsigned sub = last[kSub], more = sub >> kShift;
            if (last[RecordSpan::Iterator::kKindOffset] == kKind && lastValue == small &&
                code == (sub & ((1u << kShift) - 1)) + more + 1 && more + 1 < (1u << (8 - kShift))) {
                last[kSub] = uint8_t(sub + (1u << kShift));
                return true;
            }
        }
        if constexpr (!mayGrow) {
            if (!bytes_.HasRoom(RecordSpan::Iterator::kHeaderBytes)) return false;
        }
        AddHeaderOnly<mayGrow>(kKind, uint8_t(code), small);
        return true;
    }
private:
    template <class Kind> void AddRecord(const Kind &record);
    bool JoinsLast(uint8_t kind, unsigned code, uint16_t value, bool consecutive);
    // Appends a record that is its header alone, which a later one may join;
    // without `mayGrow`, into room the block has.
    template <bool mayGrow = true> void AddHeaderOnly(uint8_t kind, uint8_t code, uint16_t value) {
        constexpr uint32_t kSize = RecordSpan::Iterator::kHeaderBytes;
        packable_ = kNothingPackable;
        const size_t at = bytes_.size();
        uint8_t *out = mayGrow ? bytes_.GrowUnfilled(kSize) : bytes_.GrowInRoom(kSize);
        std::memcpy(out, &kSize, sizeof kSize);
        out[RecordSpan::Iterator::kKindOffset] = kind;
        out[RecordSpan::Iterator::kSubOffset] = code;
        std::memcpy(out + RecordSpan::Iterator::kSubOffset + 1, &value, sizeof value);
        packable_ = at;
    }
    static constexpr size_t kNothingPackable = SIZE_MAX;
    detail::WordBlock bytes_;
    // The last record, when it is a header alone that the next one may join
    // (see RecordSpan::Iterator::kRunShift).
    size_t packable_ = kNothingPackable;
};

// Bytes in one image row of `width` pixels at `depth` (-1: one bit, -4: four bits a pixel).
inline int32_t ImageStride(int32_t width, int32_t depth) {
    return zcommon::ImageRowBytes(width, depth == -4 ? 4 : 1);
}

}  // namespace qzgdi
