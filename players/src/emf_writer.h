// Writes the records of an Enhanced Metafile: little-endian fields, record
// framing, the object handle table and the header that counts it all.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <ostream>
#include <string_view>
#include <vector>

namespace qzgdi::emf {

// Record types used by the player.
enum RecordType : uint32_t {
    kHeader = 1,
    kPolygon = 3,
    kPolyline = 4,
    kPolylineTo = 6,
    kPolyPolyline = 7,
    kPolyPolygon = 8,
    kSetWindowExtEx = 9,
    kSetViewportExtEx = 11,
    kEof = 14,
    kSetMapMode = 17,
    kSetBkMode = 18,
    kSetPolyFillMode = 19,
    kSetRop2 = 20,
    kSetStretchBltMode = 21,
    kSetTextAlign = 22,
    kSetTextColor = 24,
    kSetBkColor = 25,
    kMoveToEx = 27,
    kIntersectClipRect = 30,
    kSaveDc = 33,
    kRestoreDc = 34,
    kSetWorldTransform = 35,
    kModifyWorldTransform = 36,
    kSelectObject = 37,
    kCreateBrushIndirect = 39,
    kDeleteObject = 40,
    kBeginPath = 59,
    kEndPath = 60,
    kCloseFigure = 61,
    kFillPath = 62,
    kStrokeAndFillPath = 63,
    kStrokePath = 64,
    kSelectClipPath = 67,
    kStretchDiBits = 81,
    kExtCreateFontIndirectW = 82,
    kExtTextOutW = 84,
    kPolygon16 = 86,
    kPolyline16 = 87,
    kPolylineTo16 = 89,
    kPolyPolyline16 = 90,
    kPolyPolygon16 = 91,
    kCreateDibPatternBrushPt = 94,
    kExtCreatePen = 95,
};

// Stock objects, selected by these handle values.
inline constexpr uint32_t kStockNullBrush = 0x80000005;
inline constexpr uint32_t kStockNullPen = 0x80000008;
inline constexpr uint32_t kStockSystemFont = 0x8000000D;

struct RectL {
    int32_t left = 0, top = 0, right = 0, bottom = 0;
};
struct PointL {
    int32_t x = 0, y = 0;
};

// Little-endian fields written straight into a record's reserved bytes.
class Cursor {
public:
    explicit Cursor(uint8_t *at) : at_(at) {}
    Cursor &U8(uint8_t v) {
        *at_++ = v;
        return *this;
    }
    Cursor &U16(uint16_t v) {
        at_[0] = uint8_t(v), at_[1] = uint8_t(v >> 8);
        at_ += 2;
        return *this;
    }
    Cursor &U32(uint32_t v) {
        at_[0] = uint8_t(v), at_[1] = uint8_t(v >> 8), at_[2] = uint8_t(v >> 16), at_[3] = uint8_t(v >> 24);
        at_ += 4;
        return *this;
    }
    Cursor &I32(int32_t v) { return U32(uint32_t(v)); }
    Cursor &I16(int16_t v) { return U16(uint16_t(v)); }
    Cursor &F32(float v);
    Cursor &Rect(const RectL &r) { return I32(r.left).I32(r.top).I32(r.right).I32(r.bottom); }
    Cursor &Bytes(const uint8_t *bytes, size_t size);
    // Where the next field goes (bytes written there directly are the caller's).
    uint8_t *At() const { return at_; }
    // Passes over bytes left zero.
    Cursor &Skip(size_t bytes) {
        at_ += bytes;
        return *this;
    }

private:
    uint8_t *at_;
};

struct HeaderInfo {
    RectL bounds;             // device pixels of the reference device, inclusive
    RectL frame;              // 0.01 mm, inclusive
    PointL devicePixels;      // size of the reference device in pixels
    PointL deviceMillimeters; // and in millimetres
};

inline constexpr size_t kHeaderSize = 108; // the base header and both extensions

// The records of one metafile, encoded into one buffer. Held whole (for a
// metafile handed over in memory), or handed to a stream in pieces as the
// buffer fills, the header written last where the stream can seek back to
// it, or first when the caller knows it from a pass that only counted.
class Writer {
public:
    enum class Mode {
        Memory,  // everything kept; Finish hands it over
        Stream,  // written to the stream as it is made
        Count,   // only counted (a first pass for a stream that cannot seek)
    };
    // `stream`: for Stream. `header`: the header to write first (Stream only);
    // without it the header's place is kept and written in Finish.
    explicit Writer(Mode mode = Mode::Memory, std::ostream *stream = nullptr, const uint8_t *header = nullptr);

    // Gives the header the picture's name (UTF-8) as its description;
    // before any record is added, else nothing is done.
    void Describe(std::string_view name);
    // Reserves a record of `type` with `payload` bytes (padded to 4, zero)
    // and answers a cursor at its payload.
    Cursor Add(uint32_t type, size_t payload = 0);
    // A record of 32-bit fields.
    void Add(uint32_t type, std::initializer_list<uint32_t> fields);
    // The lowest free object handle (1 and up); freed by Free.
    uint32_t NewHandle();
    void Free(uint32_t handle);
    // Why Finish answered false.
    enum class Failure {
        None,
        Stream,    // the stream failed
        TooLarge,  // past the 4 GiB the header counts
        Unlike,    // not the records the given header counts (memory ran out in one pass)
    };
    // Ends the metafile with its end-of-file record and its header; false
    // (and failure() says why) when it is not a whole metafile. Memory:
    // TakeBytes then hands over the whole metafile.
    bool Finish(const HeaderInfo &header);
    Failure failure() const { return failure_; }
    std::vector<uint8_t> TakeBytes() { return std::move(buffer_); }
    // The header Finish wrote (for the second pass of a stream that cannot seek).
    const uint8_t *Header() const { return header_; }

private:
    void Flush();
    void Fail(Failure why);
    void MakeHeader(const HeaderInfo &info, uint64_t totalBytes);

    Mode mode_;
    std::ostream *stream_;
    std::streampos start_{};
    bool headerGiven_ = false;
    std::vector<uint8_t> buffer_;
    uint64_t written_ = 0;  // bytes handed on before the buffer's
    Failure failure_ = Failure::None;
    uint64_t recordCount_ = 0;
    std::vector<bool> handlesInUse_{true}; // handle 0 is the metafile itself
    uint32_t handleCount_ = 1;
    uint8_t header_[kHeaderSize] = {};
    uint32_t descriptionChars_ = 0;  // after the header's fields, UTF-16
    size_t headerRecordSize_ = kHeaderSize;
};

}  // namespace qzgdi::emf
