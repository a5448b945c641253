// The packed form of records.
//
// A record is an 8-byte header (its whole size, a multiple of 8; the kind,
// the variant's index; a sub-code: the attribute or marker) and its fields in
// a fixed order, each at its natural alignment from the record's start: plain
// values as they are, a text as a 32-bit length and its bytes, an array as a
// 32-bit count and its items. An integer attribute whose value fits in 16
// bits, and a status call of a small kind with only a small first value,
// keep them in the header: such a record is the header alone. Such integer
// attributes in a row, of consecutive attributes and one value (the calls of
// a colour order), share one header, and so does a progress report made
// again with nothing between: its sub-code gives the first attribute (the
// report's kind) and how many follow. Records start at multiples of 8 in a block that
// is 8-byte aligned, so the doubles of a point array can be viewed in place.
// The points of a polyline or polymarker are kept in the smallest form that
// gives each value back exactly (the form is the record's sub-code): 16-bit
// integers when every coordinate is a whole number in their range (and no
// zero is negative), else 32-bit integers, else floats, else doubles. Most
// pictures draw on whole device units, so most points take 4 bytes, not 16.
#include "zrecording/recording.h"

#include "whole_points.h"

#if defined(__linux__)
#include <sys/mman.h>
#endif

#include <algorithm>
#include <array>
#include <cfloat>
#include <cmath>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <limits>
#include <new>
#include <optional>
#include <type_traits>
#include <utility>

namespace qzgdi {
namespace {

struct Header {
    uint32_t size;
    uint8_t kind;
    uint8_t sub;
    uint16_t shortValue;  // the value of an integer attribute record of 8 bytes
};
static_assert(sizeof(Header) == RecordSpan::Iterator::kHeaderBytes);
static_assert(offsetof(Header, kind) == RecordSpan::Iterator::kKindOffset);
static_assert(offsetof(Header, sub) == RecordSpan::Iterator::kSubOffset);
static_assert(offsetof(Header, shortValue) == RecordSpan::Iterator::kSubOffset + 1);

constexpr size_t AlignUp(size_t value, size_t alignment) { return (value + alignment - 1) / alignment * alignment; }

// The fields of each kind, in their packed order, for a visitor that sizes,
// writes or reads them. The sub-code travels in the header.
template <class V> void Fields(V &v, rec::SetDeviceNames &r) { v.Text(r.text1), v.Text(r.text2), v.Text(r.text3); }
template <class V> void Fields(V &v, rec::OpenOutput &r) { v.Text(r.name), v.Text(r.text); }
template <class V> void Fields(V &v, rec::StartOutput &r) { v.Text(r.name); }
template <class V> void Fields(V &, rec::Bare &) {}
template <class V> void Fields(V &v, rec::SetInt &r) { v.Value(r.value); }
template <class V> void Fields(V &v, rec::SetReal &r) { v.Value(r.value); }
template <class V> void Fields(V &v, rec::BeginPicture &r) { v.Text(r.description); }
template <class V> void Fields(V &v, rec::SetPictureFrame &r) { v.Value(r.frame); }
template <class V> void Fields(V &v, rec::SetScale &r) { v.Value(r.mode), v.Value(r.scale); }
template <class V> void Fields(V &v, rec::SetWindow &r) { v.Value(r.window); }
template <class V> void Fields(V &v, rec::SetPalette &r) { v.Value(r.first), v.Array(r.colors); }
template <class V> void Fields(V &v, rec::DeclareFonts &r) { v.Texts(r.names); }
template <class V> void Fields(V &v, rec::SetViewingWindow &r) { v.Value(r.window); }
template <class V> void Fields(V &v, rec::SetCharAngle &r) { v.Value(r.upX), v.Value(r.upY), v.Value(r.baseX), v.Value(r.baseY); }
template <class V> void Fields(V &v, rec::SetTextAlignment &r) { v.Value(r.horizontal), v.Value(r.vertical); }
template <class V> void Fields(V &v, rec::Polyline &r) { v.Points(r.points); }
template <class V> void Fields(V &v, rec::Polymarker &r) { v.Points(r.points); }
template <class V> void Fields(V &v, rec::FullArc &r) { v.Value(r.centre), v.Value(r.box); }
template <class V> void Fields(V &v, rec::Arc &r) {
    v.Value(r.centre), v.Value(r.axisEnd1), v.Value(r.axisEnd2), v.Value(r.start), v.Value(r.end);
}
template <class V> void Fields(V &v, rec::Text &r) { v.Value(r.position), v.Value(r.final), v.Text(r.text); }
template <class V> void Fields(V &v, rec::TextFitted &r) {
    v.Value(r.width), v.Value(r.height), v.Value(r.position), v.Value(r.final), v.Text(r.text);
}
template <class V> void Fields(V &v, rec::BeginImage &r) {
    v.Value(r.rect), v.Value(r.width), v.Value(r.height), v.Value(r.depth);
    v.Value(r.a), v.Value(r.b), v.Value(r.c), v.Value(r.d);
}
template <class V> void Fields(V &v, rec::ImageRows &r) {
    v.Value(r.rect), v.Value(r.width), v.Value(r.rows), v.Value(r.depth), v.Value(r.flag), v.Array(r.bytes);
}
template <class V> void Fields(V &v, rec::Status &r) {
    v.Value(r.kind), v.Value(r.code), v.Value(r.value1), v.Value(r.value2), v.Value(r.severity);
}

// The kind of a record in its header: its alternative's index in Record.
template <class Kind> constexpr uint8_t KindOf() { return uint8_t(RecordIndex<Kind>()); }

using Form = PointList::Form;

constexpr size_t FormAlignment(Form form) {
    return form == Form::Int16 ? 2 : form == Form::Doubles ? 8 : 4;
}

bool IsInt16(double v) { return v >= -32768.0 && v <= 32767.0 && double(int16_t(v)) == v && !(v == 0 && std::signbit(v)); }
bool IsInt32(double v) {
    return v >= -2147483648.0 && v <= 2147483647.0 && double(int32_t(v)) == v && !(v == 0 && std::signbit(v));
}
bool IsFloat(double v) { return (std::fabs(v) <= FLT_MAX || std::isinf(v)) && double(float(v)) == v; }

// The smallest form that gives every coordinate back exactly.
Form SmallestForm(const PointList &points) {
    bool int16 = true, int32 = true, floats = true;
    auto judge = [&](double v) {
        if (int16 && IsInt16(v)) return;
        int16 = false;
        if (int32 && !IsInt32(v)) int32 = false;
        if (floats && !IsFloat(v)) floats = false;
    };
    if (points.form() == Form::Doubles) {
        const auto *at = static_cast<const DlPoint *>(points.bytes());
        for (size_t i = 0; i < points.size() && (int32 || floats); ++i) judge(at[i].x), judge(at[i].y);
    } else {
        for (size_t i = 0; i < points.size() && (int32 || floats); ++i) {
            const DlPoint p = points[i];
            judge(p.x), judge(p.y);
        }
    }
    return int16 ? Form::Int16 : int32 ? Form::Int32 : floats ? Form::Floats : Form::Doubles;
}

bool FitsInt16(int32_t value) { return value >= INT16_MIN && value <= INT16_MAX; }

uint32_t Count(size_t n) {
    if (n > std::numeric_limits<uint32_t>::max()) throw std::bad_alloc();  // no record can hold it
    return uint32_t(n);
}

// Sizes the fields after the header.
struct Sizer {
    size_t at = sizeof(Header);
    Form form = Form::Doubles;  // of the points, when the record has them
    template <class T> void Value(const T &) { at = AlignUp(at, alignof(T)) + sizeof(T); }
    void Text(std::string_view text) { at = AlignUp(at, 4) + 4 + Count(text.size()); }
    template <class T> void Array(std::span<const T> items) {
        at = AlignUp(AlignUp(at, 4) + 4, alignof(T)) + Count(items.size()) * sizeof(T);
    }
    void Texts(const TextList &texts) {
        at = AlignUp(at, 4) + 4;
        Count(texts.size());
        for (std::string_view text : texts) Text(text);
    }
    void Points(const PointList &points) {
        form = SmallestForm(points);
        at = AlignUp(AlignUp(at, 4) + 4, FormAlignment(form)) + Count(points.size()) * PointList::PointBytes(form);
    }
};

// Fills every byte it passes, the gaps of alignment with zeros.
struct Writer {
    uint8_t *base;
    Form form;
    size_t at = sizeof(Header);
    void Align(size_t alignment) {
        const size_t to = AlignUp(at, alignment);
        if (to != at) std::memset(base + at, 0, to - at);
        at = to;
    }
    void Put(const void *bytes, size_t size) {
        if (size != 0) std::memcpy(base + at, bytes, size);
        at += size;
    }
    template <class T> void Value(const T &value) {
        Align(alignof(T));
        Put(&value, sizeof(T));
    }
    void Text(std::string_view text) {
        Value(uint32_t(text.size()));
        Put(text.data(), text.size());
    }
    template <class T> void Array(std::span<const T> items) {
        Value(uint32_t(items.size()));
        Align(alignof(T));
        Put(items.data(), items.size() * sizeof(T));
    }
    void Texts(const TextList &texts) {
        Value(uint32_t(texts.size()));
        for (std::string_view text : texts) Text(text);
    }
    template <class T> void PutPoints(const PointList &points) {
        auto *out = base + at;
        auto put = [&out](const DlPoint &p) {
            const T xy[2] = {T(p.x), T(p.y)};
            std::memcpy(out, xy, sizeof xy);
            out += sizeof xy;
        };
        if (points.form() == Form::Doubles) {  // the caller's points, as most records are made
            const auto *doubles = static_cast<const DlPoint *>(points.bytes());
            for (size_t i = 0; i < points.size(); ++i) put(doubles[i]);
        } else {
            for (size_t i = 0; i < points.size(); ++i) put(points[i]);
        }
        at = size_t(out - base);
    }
    void Points(const PointList &points) {
        Value(uint32_t(points.size()));
        Align(FormAlignment(form));
        switch (form) {
        case Form::Int16: return PutPoints<int16_t>(points);
        case Form::Int32: return PutPoints<int32_t>(points);
        case Form::Floats: return PutPoints<float>(points);
        case Form::Doubles: break;
        }
        if (points.form() == Form::Doubles) Put(points.bytes(), points.size() * sizeof(DlPoint));
        else PutPoints<double>(points);
    }
};

// Reads fields in place; what would lie past the record reads as empty.
struct Reader {
    const uint8_t *base;
    size_t size;
    uint8_t sub;
    size_t at = sizeof(Header);
    bool Fits(size_t bytes) const { return at <= size && bytes <= size - at; }
    template <class T> void Value(T &value) {
        at = AlignUp(at, alignof(T));
        if (Fits(sizeof(T))) std::memcpy(&value, base + at, sizeof(T));
        else if constexpr (std::is_array_v<T>) std::fill(std::begin(value), std::end(value), 0);
        else value = T{};
        at += sizeof(T);
    }
    uint32_t Length() {
        uint32_t n = 0;
        Value(n);
        return n;
    }
    void Text(std::string_view &text) {
        const uint32_t n = Length();
        text = Fits(n) ? std::string_view(reinterpret_cast<const char *>(base + at), n) : std::string_view();
        at += n;
    }
    template <class T> void Array(std::span<const T> &items) {
        const uint32_t n = Length();
        at = AlignUp(at, alignof(T));
        const bool fits = at <= size && n <= (size - at) / sizeof(T);
        items = fits ? std::span<const T>(reinterpret_cast<const T *>(base + at), n) : std::span<const T>();
        at += size_t(n) * sizeof(T);
    }
    void Texts(TextList &texts) {
        const uint32_t n = Length();
        const size_t first = at;
        // Every text must lie inside the record, or the list reads as empty.
        for (uint32_t i = 0; i < n; ++i) {
            std::string_view text;
            Text(text);
            if (at > size) break;
        }
        texts = at <= size ? TextList::Packed(base + first, n) : TextList();
    }
    void Points(PointList &points) {
        const uint32_t n = Length();
        if (sub > uint8_t(Form::Floats)) {  // no form this library writes
            points = PointList();
            return;
        }
        const auto form = Form(sub);
        const size_t bytes = PointList::PointBytes(form);
        at = AlignUp(at, FormAlignment(form));
        const bool fits = at <= size && n <= (size - at) / bytes;
        points = fits ? PointList::Packed(base + at, n, form) : PointList();
        at += size_t(n) * bytes;
    }
};

// One kind's reading, chosen through a table by the header's kind (checked
// against the kinds before any record is read).
template <size_t I>
Record DecodeAs(const uint8_t *at, const Header &header, unsigned part) {
    using Kind = std::variant_alternative_t<I, Record>;
    Kind record{};
    if constexpr (std::is_same_v<Kind, rec::SetInt>) {
        record.attr = IntAttr(header.sub);
        if (header.size == sizeof header) {  // the value travels in the header
            // A packed record's calls set consecutive attributes.
            record.attr = IntAttr((header.sub & ((1u << RecordSpan::Iterator::kRunShift) - 1)) + part);
            record.value = int16_t(header.shortValue);
            return Record(std::in_place_index<I>, record);
        }
    } else if constexpr (std::is_same_v<Kind, rec::Status>) {
        if (header.size == sizeof header) {  // a packed record's calls are one report made again
            const int32_t kind = header.sub & ((1u << RecordSpan::Iterator::kRunShift) - 1);
            return Record(std::in_place_index<I>, rec::Status{kind, 0, int16_t(header.shortValue), 0, 0});
        }
    } else if constexpr (std::is_same_v<Kind, rec::SetReal>) {
        record.attr = RealAttr(header.sub);
    } else if constexpr (std::is_same_v<Kind, rec::Bare>) {
        record.which = Marker(header.sub);
    }
    Reader reader{at, header.size, header.sub};
    Fields(reader, record);
    return Record(std::in_place_index<I>, record);
}

using Decoder = Record (*)(const uint8_t *, const Header &, unsigned);
template <size_t... I>
constexpr std::array<Decoder, sizeof...(I)> Decoders(std::index_sequence<I...>) {
    return {&DecodeAs<I>...};
}
constexpr auto kDecoders = Decoders(std::make_index_sequence<std::variant_size_v<Record>>());

Record Decode(const uint8_t *at, unsigned part) {
    Header header;
    std::memcpy(&header, at, sizeof header);
    if (header.kind >= kDecoders.size()) return rec::Bare{Marker::EndPicture};  // not reached: kinds are checked first
    return kDecoders[header.kind](at, header, part);
}

}  // namespace

// ---- TextList ----

std::string_view TextList::Iterator::operator*() const {
    if (list_->packed_ == nullptr) return list_->names_[index_];
    uint32_t n;
    std::memcpy(&n, at_, 4);
    return std::string_view(reinterpret_cast<const char *>(at_ + 4), n);
}

TextList::Iterator &TextList::Iterator::operator++() {
    if (list_->packed_ != nullptr) {
        uint32_t n;
        std::memcpy(&n, at_, 4);
        at_ += AlignUp(4 + size_t(n), 4);
    }
    ++index_;
    return *this;
}

TextList::Iterator TextList::begin() const {
    Iterator it;
    it.list_ = this;
    it.at_ = packed_;
    return it;
}

TextList::Iterator TextList::end() const {
    Iterator it;
    it.list_ = this;
    it.index_ = count_;
    return it;
}

// ---- RecordSpan ----

RecordSpan RecordSpan::FromBytes(const void *bytes, size_t size) {
    if (bytes == nullptr || reinterpret_cast<uintptr_t>(bytes) % 8 != 0) return {};
    return RecordSpan(static_cast<const uint8_t *>(bytes), size);
}

Record RecordSpan::Iterator::operator*() const { return Decode(at_, part_); }

Record RecordSpan::operator[](size_t index) const {
    auto it = begin();
    for (size_t i = 0; i < index && it != end(); ++i) ++it;
    return it == end() ? Record(rec::Bare{Marker::EndPicture}) : *it;
}

// ---- Recording ----

namespace {
MemoryAccount memoryAccount;
}  // namespace

void SetMemoryAccount(MemoryAccount account) { memoryAccount = account; }
MemoryAccount detail::CurrentMemoryAccount() { return memoryAccount; }

namespace detail {

WordBlock::WordBlock(const WordBlock &other) {
    reserve(other.used_);
    if (other.used_ != 0) std::memcpy(words_, other.words_, other.used_);
    used_ = other.used_;
}

WordBlock &WordBlock::operator=(const WordBlock &other) {
    if (this != &other) {
        WordBlock copy(other);
        *this = std::move(copy);
    }
    return *this;
}

WordBlock::WordBlock(WordBlock &&other) noexcept
    : words_(std::exchange(other.words_, nullptr)),
      capacity_(std::exchange(other.capacity_, 0)),
      used_(std::exchange(other.used_, 0)),
      mapped_(std::exchange(other.mapped_, 0)) {}

WordBlock &WordBlock::operator=(WordBlock &&other) noexcept {
    if (this != &other) {
        Release();
        words_ = std::exchange(other.words_, nullptr);
        capacity_ = std::exchange(other.capacity_, 0);
        used_ = std::exchange(other.used_, 0);
        mapped_ = std::exchange(other.mapped_, 0);
    }
    return *this;
}

WordBlock::~WordBlock() { Release(); }

namespace {

// A large recording is written once, from its start to its end, and every
// page of it costs a page fault when first written: a quarter of the time of
// recording a large picture went there. Such a block is a mapping of its own
// in pages of 2 MiB where the system has them (one fault for 512 small
// pages), with address space set aside ahead of it, so that it grows in
// place and moves, when it must, without a copy.
// The bytes counted against the memory account are the block's capacity, as
// for any block; the space set aside is no memory until it is written.
#if defined(__linux__) && defined(MADV_HUGEPAGE) && defined(MREMAP_FIXED)
constexpr bool kLargeBlocks = true;
#else
constexpr bool kLargeBlocks = false;
#endif
constexpr size_t kLargePage = size_t(2) << 20;
// Blocks of this many bytes or more are mapped: past a quarter of a large
// page the faults of small pages cost more than the memory of the one
// large page (a picture of 10 MB: 2,580 page faults with blocks mapped from
// 8 MiB, 990 from 2 MiB, 740 from 512 KiB).
constexpr size_t kMappedFrom = kLargePage / 4;

// `bytes` (a multiple of kLargePage) of new address space aligned to a large
// page, or null.
void *MapAligned(size_t bytes) {
#if defined(__linux__) && defined(MADV_HUGEPAGE) && defined(MREMAP_FIXED)
    void *raw = ::mmap(nullptr, bytes + kLargePage, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE,
                       -1, 0);
    if (raw == MAP_FAILED) return nullptr;
    const uintptr_t start = reinterpret_cast<uintptr_t>(raw);
    const uintptr_t aligned = (start + kLargePage - 1) & ~uintptr_t(kLargePage - 1);
    if (aligned != start) ::munmap(raw, aligned - start);
    const uintptr_t tail = start + bytes + kLargePage - (aligned + bytes);
    if (tail != 0) ::munmap(reinterpret_cast<void *>(aligned + bytes), tail);
    ::madvise(reinterpret_cast<void *>(aligned), bytes, MADV_HUGEPAGE);
    return reinterpret_cast<void *>(aligned);
#else
    (void)bytes;
    return nullptr;
#endif
}

// The mapping at `block` (`bytes` long) made `to` bytes long, in place
// where the space after it is free, else moved without a copy; null if the
// system refuses.
void *Remap([[maybe_unused]] void *block, [[maybe_unused]] size_t bytes, [[maybe_unused]] size_t to) {
#if defined(__linux__) && defined(MADV_HUGEPAGE) && defined(MREMAP_FIXED)
    void *moved = ::mremap(block, bytes, to, MREMAP_MAYMOVE);
    return moved == MAP_FAILED ? nullptr : moved;
#else
    return nullptr;
#endif
}

void Unmap([[maybe_unused]] void *block, [[maybe_unused]] size_t bytes) {
#if defined(__linux__) && defined(MADV_HUGEPAGE) && defined(MREMAP_FIXED)
    ::munmap(block, bytes);
#endif
}

// The address space set aside for a block of `capacity` bytes: twice that,
// in whole large pages.
size_t SpaceFor(size_t capacity) { return AlignUp(capacity, kLargePage) * 2; }

}  // namespace

void WordBlock::Release() {
    if (mapped_ != 0) Unmap(words_, mapped_);
    else std::free(words_);
    mapped_ = 0;
    const MemoryAccount account = CurrentMemoryAccount();
    if (capacity_ != 0 && account.release != nullptr) account.release(capacity_);
    words_ = nullptr;
    capacity_ = 0;
}

void WordBlock::reserve(size_t bytes) {
    if (bytes <= capacity_) return;
    if (bytes > std::numeric_limits<size_t>::max() / 2) throw std::bad_alloc();
    const size_t capacity = AlignUp(bytes, 8);
    const size_t more = capacity - capacity_;
    const MemoryAccount account = CurrentMemoryAccount();
    if (account.charge != nullptr && !account.charge(more)) throw std::bad_alloc();
    if (kLargeBlocks && capacity >= kMappedFrom && GrowMapped(capacity)) return;
    void *grown = mapped_ != 0 ? nullptr : std::realloc(words_, capacity);  // malloc's alignment suits 8-byte words
    if (grown == nullptr) {
        if (account.release != nullptr) account.release(more);
        throw std::bad_alloc();
    }
    words_ = static_cast<uint64_t *>(grown);
    capacity_ = capacity;
}

bool WordBlock::GrowMapped(size_t capacity) {
    if (capacity <= mapped_) {
        capacity_ = capacity;
        return true;
    }
    // Under a limit of address space, without the space ahead rather than not at all.
    size_t space = SpaceFor(capacity);
    if (mapped_ != 0) {
        void *grown = Remap(words_, mapped_, space);
        if (grown == nullptr) grown = Remap(words_, mapped_, space = AlignUp(capacity, kLargePage));
        if (grown == nullptr) return false;
        words_ = static_cast<uint64_t *>(grown);
        mapped_ = space;
        capacity_ = capacity;
        return true;
    }
    void *into = MapAligned(space);
    if (into == nullptr) into = MapAligned(space = AlignUp(capacity, kLargePage));
    if (into == nullptr) return false;
    if (used_ != 0) std::memcpy(into, words_, used_);  // from the allocator's block, small beside this one
    std::free(words_);
    words_ = static_cast<uint64_t *>(into);
    mapped_ = space;
    capacity_ = capacity;
    return true;
}

void WordBlock::Reserve(size_t more) {
    if (more > std::numeric_limits<size_t>::max() / 4 - used_) throw std::bad_alloc();
    const size_t needed = used_ + more + margin_;
    if (needed <= capacity_) return;
    // By half, so that a large recording is copied (or remapped) a few times
    // in all. Where the memory limit refuses that, the record is refused: the
    // recording stops there, and the margin takes what follows.
    try {
        reserve(std::max(needed, capacity_ + capacity_ / 2 + 4096));
    } catch (const std::bad_alloc &) {
        margin_ = 0;
        throw;
    }
}

uint8_t *WordBlock::Grow(size_t bytes) {
    const size_t total = used_ + bytes;
    if (bytes + margin_ > capacity_ - used_) Reserve(bytes);
    uint8_t *at = data() + used_;
    std::memset(at, 0, bytes);
    used_ = total;
    return at;
}

}  // namespace detail

// A record that is its header alone joins the last record when that is one
// of its kind and value, and of the code before it (`consecutive`: integer
// attributes, so that a colour order's four or five calls take one header)
// or of its code (a progress report made again, with nothing between).
bool Recording::JoinsLast(uint8_t kind, unsigned code, uint16_t value, bool consecutive) {
    if (packable_ == kNothingPackable) return false;
    uint8_t *last = bytes_.data() + packable_;
    Header header;
    std::memcpy(&header, last, sizeof header);
    constexpr unsigned kShift = RecordSpan::Iterator::kRunShift;
    const unsigned first = header.sub & ((1u << kShift) - 1);
    const unsigned more = header.sub >> kShift;
    const unsigned follows = consecutive ? first + more + 1 : first;
    if (header.kind != kind || header.shortValue != value || code != follows || more + 1 >= (1u << (8 - kShift)))
        return false;
    header.sub = uint8_t(header.sub + (1u << kShift));
    std::memcpy(last, &header, sizeof header);
    return true;
}


template <class Kind> void Recording::AddRecord(const Kind &record) {
    constexpr uint8_t kind = KindOf<Kind>();
    // Most integer attributes are small, and so are progress reports: such a
    // record is its header alone.
    constexpr unsigned kCodes = 1u << RecordSpan::Iterator::kRunShift;  // the codes a header-only record may hold
    if constexpr (std::is_same_v<Kind, rec::SetInt>) {
        if (FitsInt16(record.value) && unsigned(record.attr) < kCodes) {
            const auto value = uint16_t(int16_t(record.value));
            if (!JoinsLast(kind, unsigned(record.attr), value, true)) AddHeaderOnly(kind, uint8_t(record.attr), value);
            return;
        }
    }
    if constexpr (std::is_same_v<Kind, rec::Status>) {
        if (record.kind >= 0 && unsigned(record.kind) < kCodes && record.code == 0 && FitsInt16(record.value1) &&
            record.value2 == 0 && record.severity == 0) {
            const auto value = uint16_t(int16_t(record.value1));
            if (!JoinsLast(kind, unsigned(record.kind), value, false)) AddHeaderOnly(kind, uint8_t(record.kind), value);
            return;
        }
    }
    packable_ = kNothingPackable;
    if constexpr (std::is_same_v<Kind, rec::Polyline> || std::is_same_v<Kind, rec::Polymarker>) {
        if (AddWholePoints(kind, record.points)) return;
    }
    auto &fields = const_cast<Kind &>(record);  // the sizer and the writer only read
    Sizer sizer;
    Fields(sizer, fields);
    const size_t size = AlignUp(sizer.at, 8);
    if (size > std::numeric_limits<uint32_t>::max()) throw std::bad_alloc();
    uint8_t sub = 0;
    if constexpr (std::is_same_v<Kind, rec::Bare>) sub = uint8_t(record.which);
    if constexpr (std::is_same_v<Kind, rec::SetInt> || std::is_same_v<Kind, rec::SetReal>) sub = uint8_t(record.attr);
    if constexpr (std::is_same_v<Kind, rec::Polyline> || std::is_same_v<Kind, rec::Polymarker>) sub = uint8_t(sizer.form);
    uint8_t *at = bytes_.GrowUnfilled(size);
    const Header header{uint32_t(size), kind, sub, 0};
    std::memcpy(at, &header, sizeof header);
    Writer writer{at, sizer.form};
    Fields(writer, fields);
    std::memset(at + writer.at, 0, size - writer.at);
}

// Whole points in 16 bits, as most pictures give, are judged and written in
// one pass, in the layout the sizer and the writer give them; false (and
// nothing added) when a value needs another form.
bool Recording::AddWholePoints(uint8_t kind, const PointList &points) {
    if (points.form() != Form::Doubles || points.size() > (std::numeric_limits<uint32_t>::max() - 16) / 4) return false;
    const size_t size = AlignUp(sizeof(Header) + 4 + points.size() * 4, 8);
    const size_t before = bytes_.size();
    uint8_t *at = bytes_.GrowUnfilled(size);
    uint8_t *out = at + sizeof(Header) + 4;
    const auto *in = static_cast<const DlPoint *>(points.bytes());
    for (size_t i = 0; i < points.size(); ++i) {
        if (!detail::WholeInt16Point(in[i], out + 4 * i)) {
            bytes_.Shrink(before);
            return false;
        }
    }
    const Header header{uint32_t(size), kind, uint8_t(Form::Int16), 0};
    std::memcpy(at, &header, sizeof header);
    const auto count = uint32_t(points.size());
    std::memcpy(at + sizeof(Header), &count, sizeof count);
    const size_t end = sizeof(Header) + 4 + points.size() * 4;
    std::memset(at + end, 0, size - end);
    return true;
}

#define ZARED_RECORD_KIND(Kind) template void Recording::AddRecord<rec::Kind>(const rec::Kind &);
ZARED_RECORD_KIND(SetDeviceNames)
ZARED_RECORD_KIND(OpenOutput)
ZARED_RECORD_KIND(StartOutput)
ZARED_RECORD_KIND(Bare)
ZARED_RECORD_KIND(SetInt)
ZARED_RECORD_KIND(SetReal)
ZARED_RECORD_KIND(BeginPicture)
ZARED_RECORD_KIND(SetPictureFrame)
ZARED_RECORD_KIND(SetScale)
ZARED_RECORD_KIND(SetWindow)
ZARED_RECORD_KIND(SetPalette)
ZARED_RECORD_KIND(DeclareFonts)
ZARED_RECORD_KIND(SetViewingWindow)
ZARED_RECORD_KIND(SetCharAngle)
ZARED_RECORD_KIND(SetTextAlignment)
ZARED_RECORD_KIND(Polyline)
ZARED_RECORD_KIND(Polymarker)
ZARED_RECORD_KIND(FullArc)
ZARED_RECORD_KIND(Arc)
ZARED_RECORD_KIND(Text)
ZARED_RECORD_KIND(TextFitted)
ZARED_RECORD_KIND(BeginImage)
ZARED_RECORD_KIND(ImageRows)
ZARED_RECORD_KIND(Status)
#undef ZARED_RECORD_KIND
static_assert(std::variant_size_v<Record> == 24, "every kind of record is instantiated above");

void Recording::Append(const Record &record) {
    std::visit([this](const auto &r) { Add(r); }, record);
}

void Recording::Append(RecordSpan records) {
    if (records.byteSize() == 0) return;
    // Only whole records are taken.
    size_t whole = 0;
    for (auto it = records.begin(); it != records.end(); ++it) {
        uint32_t size;
        std::memcpy(&size, it.position(), 4);
        whole = size_t(it.position() - records.data()) + size;
    }
    packable_ = kNothingPackable;
    std::memcpy(bytes_.Grow(whole), records.data(), whole);
}

Record RecordSpan::back() const {
    Iterator last = begin();
    for (auto it = begin(); it != end(); ++it) last = it;
    return last == end() ? Record(rec::Bare{Marker::EndPicture}) : *last;
}

}  // namespace qzgdi
