// Writes the records of an Enhanced Metafile: little-endian fields, record
// framing, the object handle table and the header that counts it all.
#pragma once

#include <cstdint>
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

// The payload of one record, field by field.
class Fields {
public:
    Fields &U8(uint8_t v);
    Fields &U16(uint16_t v);
    Fields &U32(uint32_t v);
    Fields &I32(int32_t v) { return U32(uint32_t(v)); }
    Fields &I16(int16_t v) { return U16(uint16_t(v)); }
    Fields &F32(float v);
    Fields &Rect(const RectL &r) { return I32(r.left).I32(r.top).I32(r.right).I32(r.bottom); }
    Fields &Bytes(const std::vector<uint8_t> &bytes);
    // Zero bytes up to the next multiple of four.
    Fields &Align4();
    size_t size() const { return bytes_.size(); }
    const std::vector<uint8_t> &bytes() const { return bytes_; }

private:
    std::vector<uint8_t> bytes_;
};

struct HeaderInfo {
    RectL bounds;             // device pixels of the reference device, inclusive
    RectL frame;              // 0.01 mm, inclusive
    PointL devicePixels;      // size of the reference device in pixels
    PointL deviceMillimeters; // and in millimetres
};

class Writer {
public:
    // Appends a record of `type` with `fields` as its payload (padded to 4 bytes).
    void Add(uint32_t type, const Fields &fields = {});
    // The lowest free object handle (1 and up); freed by Free.
    uint32_t NewHandle();
    void Free(uint32_t handle);
    // The whole metafile: header, the records, the end-of-file record.
    std::vector<uint8_t> Finish(const HeaderInfo &header) const;

private:
    std::vector<uint8_t> records_;
    uint32_t recordCount_ = 0;
    std::vector<bool> handlesInUse_{true}; // handle 0 is the metafile itself
    uint32_t handleCount_ = 1;
};

}  // namespace qzgdi::emf
