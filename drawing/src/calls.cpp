// The picture, attribute and drawing calls: each is recorded with exactly the
// values handed over. A call missing the array or value it needs (a null
// pointer) records nothing; a negative count records no items.
#include <cstring>
#include <iterator>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "device.h"

using qzgdi::IntAttr;
using qzgdi::Marker;
using qzgdi::RealAttr;
using qzgdi::Record;
using qzgdi::Rect;
using qzgdi::detail::FindDevice;
using qzgdi::detail::Guarded;
using qzgdi::detail::OperationOf;
using qzgdi::detail::RecordCall;
namespace op = qzgdi::detail::op;
namespace rec = qzgdi::rec;

namespace {

// Beyond this a block of image rows is taken for a broken size, not for data.
constexpr int64_t kMaxImageBlockBytes = int64_t(256) << 20;

// A null string becomes empty text, so the calls that use this still record; building a
// string_view from a null pointer would be undefined.
std::string_view TextOf(const char *text) { return text == nullptr ? std::string_view() : std::string_view(text); }

// Takes the four values in the order x0, y0, x1, y1 and does not sort the corners. It reads
// through the pointer at once, so callers test for null first.
Rect RectOf(const double values[4]) { return Rect{values[0], values[1], values[2], values[3]}; }

#if defined(__GNUC__)
// Keeps the longer recording path out of the small exported functions. With other compilers the
// macro is empty and the code behaves the same, so nothing may rely on it beyond speed.
#define ZARED_NOINLINE __attribute__((noinline))
#else
#define ZARED_NOINLINE
#endif

// The attribute (and so the operation) is a template argument: each call's
// own copy knows it, with no branch on it. Most calls end in
// SetSmallIntAtOnce; the rest go the whole way, out of line.
template <IntAttr attr> ZARED_NOINLINE void SetIntWholeWay(DrawingDevice device, int32_t value) {
    // The lambda builds the record when RecordCall asks for it. Its optional result is the way a
    // call says "record nothing"; an integer attribute needs no pointer, so here it always yields
    // a record.
    RecordCall(device, OperationOf(attr), [&](DlDeviceRecord &) -> std::optional<rec::SetInt> { return rec::SetInt{attr, value}; });
}

template <IntAttr attr> void SetInt(DrawingDevice device, int32_t value) {
    // A false answer means the quick way did not record the call, and the same value then goes
    // through RecordCall. Exactly one of the two must record it, or the picture would show the
    // call twice or not at all.
    if (!qzgdi::detail::SetSmallIntAtOnce(device, attr, value)) SetIntWholeWay<attr>(device, value);
}

// Takes a pointer because several exported functions receive one from the host. A null pointer
// yields no record, while a value of 0 is recorded like any other.
template <RealAttr attr> void SetReal(DrawingDevice device, const double *value) {
    RecordCall(device, OperationOf(attr), [&](DlDeviceRecord &) -> std::optional<rec::SetReal> {
        if (value == nullptr) return std::nullopt;
        return rec::SetReal{attr, *value};
    });
}

// Reached when the quick way declined or the colour pointer is null, so null has to be tested
// again here. A colour is recorded as its index alone, in the same SetInt record as the integer
// attributes.
template <IntAttr attr> ZARED_NOINLINE void SetColorWholeWay(DrawingDevice device, const DlColor *color) {
    RecordCall(device, OperationOf(attr), [&](DlDeviceRecord &) -> std::optional<rec::SetInt> {
        if (color == nullptr) return std::nullopt;
        return rec::SetInt{attr, color->index};
    });
}

template <IntAttr attr> void SetColor(DrawingDevice device, const DlColor *color) {
    // The null test must come first, since the quick way reads color->index. A null colour still
    // goes through RecordCall under its operation number, where the lambda returns no record.
    if (color == nullptr || !qzgdi::detail::SetSmallIntAtOnce(device, attr, color->index))
        SetColorWholeWay<attr>(device, color);
}

// The marker is the whole content of the record; the operation number for RecordCall is derived
// from it, so the two cannot disagree.
template <Marker marker> ZARED_NOINLINE void BareWholeWay(DrawingDevice device) {
    RecordCall(device, OperationOf(marker), [&](DlDeviceRecord &) -> std::optional<rec::Bare> { return rec::Bare{marker}; });
}

template <Marker marker> void Bare(DrawingDevice device) {
    // TryAddBare reports whether the record went in. The lambda captures nothing, as the marker is
    // a template argument.
    if (!qzgdi::detail::RecordAtOnce(device, [](qzgdi::Recording &recording) { return recording.TryAddBare(marker); }))
        BareWholeWay<marker>(device);
}

// Gives a view of the host's array, not a copy, so it must not be kept beyond the call. The count
// is tested before the cast because -1 as a size_t would be an enormous length.
std::span<const DlPoint> PointsOf(int16_t count, const DlPoint *points) {
    if (count <= 0 || points == nullptr) return {};
    return {points, size_t(count)};
}

}  // namespace

extern "C" {

// The 16-bit value widens to 32 bits with its sign, so -1 is recorded as -1; no range is checked
// here.
void DlSetPictureOptionA(DrawingDevice device, int16_t value) { SetInt<IntAttr::PictureOptionA>(device, value); }
void DlSetPictureOptionB(DrawingDevice device, int16_t value) { SetInt<IntAttr::PictureOptionB>(device, value); }
void DlSetPictureOptionC(DrawingDevice device, int16_t value) { SetInt<IntAttr::PictureOptionC>(device, value); }

void DlBeginPicture(DrawingDevice device, const char *description) {
    // A null description is recorded as an empty one; the call itself is not dropped.
    RecordCall(device, op::BeginPicture,
               [&](DlDeviceRecord &) -> std::optional<rec::BeginPicture> { return rec::BeginPicture{TextOf(description)}; });
}

void DlSetPictureFrame(DrawingDevice device, const double frame[4]) {
    RecordCall(device, op::SetPictureFrame, [&](DlDeviceRecord &d) -> std::optional<rec::SetPictureFrame> {
        if (frame == nullptr) return std::nullopt;
        // The frame is stored on the device as well as in the recording, and the record is built
        // from the stored copy so both hold the same numbers. A null frame returns earlier and
        // leaves the device's previous frame in place.
        d.frame = RectOf(frame);
        return rec::SetPictureFrame{*d.frame};
    });
}

void DlSetScale(DrawingDevice device, int16_t mode, double scale) {
    // Mode and scale are recorded without checks, so a player has to cope with whatever the host
    // passed, a scale of 0 included.
    RecordCall(device, op::SetScale, [&](DlDeviceRecord &) -> std::optional<rec::SetScale> { return rec::SetScale{mode, scale}; });
}

void DlSetWindow(DrawingDevice device, const DlCoord window[4]) {
    RecordCall(device, op::SetWindow, [&](DlDeviceRecord &d) -> std::optional<rec::SetWindow> {
        if (window == nullptr) return std::nullopt;
        // Reads the real member of each slot, unlike DlFullArc, whose slots carry 16-bit integers.
        // As with the frame, the device keeps its own copy.
        d.window = Rect{window[0].real, window[1].real, window[2].real, window[3].real};
        return rec::SetWindow{*d.window};
    });
}

void DlEndPictureHeader(DrawingDevice device) { Bare<Marker::EndPictureHeader>(device); }
void DlEndPicture(DrawingDevice device) { Bare<Marker::EndPicture>(device); }

void DlSetPalette(DrawingDevice device, int16_t first, int16_t count, const DlPaletteEntry *entries) {
    // Declared outside the lambda so that it outlives the value the lambda returns, but filled
    // inside it: the allocation then happens under RecordCall, where running out of memory becomes
    // a pending error on the device.
    std::vector<qzgdi::Rgb> colors;
    RecordCall(device, op::SetPalette, [&](DlDeviceRecord &) -> std::optional<rec::SetPalette> {
        // With no usable entries the call is still recorded, with an empty colour list: first 16
        // and count 0 give a palette starting at 16 with no colours.
        if (count > 0 && entries != nullptr) {
            colors.reserve(size_t(count));
            for (int i = 0; i < count; ++i) colors.push_back({entries[i].red, entries[i].green, entries[i].blue});
        }
        return rec::SetPalette{first, colors};
    });
}

void DlDeclareFonts(DrawingDevice device, int16_t count, const char *const *names) {
    // Same arrangement as the colours in DlSetPalette: the list outlives the lambda, and its
    // allocations run under RecordCall.
    std::vector<std::string> fonts;
    RecordCall(device, op::DeclareFonts, [&](DlDeviceRecord &) -> std::optional<rec::DeclareFonts> {
        if (count > 0 && names != nullptr) {
            fonts.reserve(size_t(count));
            // A null name takes its place as an empty string, so the fonts after it keep their
            // positions: "A", null, "B" gives three entries with "B" still third.
            for (int i = 0; i < count; ++i) fonts.emplace_back(TextOf(names[i]));
        }
        return rec::DeclareFonts{fonts};
    });
}

void DlSetLineStyle(DrawingDevice device, int16_t style) { SetInt<IntAttr::LineStyle>(device, style); }
void DlSetBorderStyle(DrawingDevice device, int16_t style) { SetInt<IntAttr::BorderStyle>(device, style); }
// The width comes by pointer, and a null one records nothing, so the width recorded before stays
// the last one in the picture.
void DlSetLineWidth(DrawingDevice device, const double *width) { SetReal<RealAttr::LineWidth>(device, width); }
void DlSetBorderWidth(DrawingDevice device, const double *width) { SetReal<RealAttr::BorderWidth>(device, width); }
void DlSetMixMode(DrawingDevice device, int16_t mode) { SetInt<IntAttr::MixMode>(device, mode); }
void DlSetBackgroundMode(DrawingDevice device, int16_t mode) { SetInt<IntAttr::BackgroundMode>(device, mode); }
void DlSetMarkerSymbol(DrawingDevice device, int16_t symbol) { SetInt<IntAttr::MarkerSymbol>(device, symbol); }
void DlSetMarkerSize(DrawingDevice device, const double *size) { SetReal<RealAttr::MarkerSize>(device, size); }
void DlSetFillStyle(DrawingDevice device, int16_t style) { SetInt<IntAttr::FillStyle>(device, style); }
void DlSetFillPattern(DrawingDevice device, int16_t pattern) { SetInt<IntAttr::FillPattern>(device, pattern); }
void DlSetFillHatch(DrawingDevice device, int16_t pattern) { SetInt<IntAttr::FillHatch>(device, pattern); }
void DlSetFillColor(DrawingDevice device, const DlColor *color) { SetColor<IntAttr::FillColor>(device, color); }
void DlSetLineColor(DrawingDevice device, const DlColor *color) { SetColor<IntAttr::LineColor>(device, color); }
void DlSetMarkerColor(DrawingDevice device, const DlColor *color) { SetColor<IntAttr::MarkerColor>(device, color); }
void DlSetTextColor(DrawingDevice device, const DlColor *color) { SetColor<IntAttr::TextColor>(device, color); }
void DlSetBorderColor(DrawingDevice device, const DlColor *color) { SetColor<IntAttr::BorderColor>(device, color); }

void DlSetAreaEdges(DrawingDevice device, int16_t on) { SetInt<IntAttr::AreaEdges>(device, on); }

void DlSetViewingWindow(DrawingDevice device, const double window[4]) {
    RecordCall(device, op::SetViewingWindow, [&](DlDeviceRecord &) -> std::optional<rec::SetViewingWindow> {
        if (window == nullptr) return std::nullopt;
        // Recorded only; unlike the picture frame and the window, it leaves no copy on the device.
        return rec::SetViewingWindow{RectOf(window)};
    });
}

// The height arrives by value, so the address of the parameter is passed on. It is valid for the
// length of the call and never null, so this call always offers a record.
void DlSetCharHeight(DrawingDevice device, double height) { SetReal<RealAttr::CharHeight>(device, &height); }

void DlSetCharAngle(DrawingDevice device, const double vectors[4]) {
    RecordCall(device, op::SetCharAngle, [&](DlDeviceRecord &) -> std::optional<rec::SetCharAngle> {
        if (vectors == nullptr) return std::nullopt;
        // The first pair is the up vector and the second the base vector. They are stored as
        // given, without being scaled to unit length.
        return rec::SetCharAngle{vectors[0], vectors[1], vectors[2], vectors[3]};
    });
}

void DlSetCharShear(DrawingDevice device, double ratio) { SetReal<RealAttr::CharShear>(device, &ratio); }

// The eight reserved bytes carry nothing this library uses.
void DlSetTextAlignment(DrawingDevice device, const int16_t codes[2], const uint8_t *) {
    RecordCall(device, op::SetTextAlignment, [&](DlDeviceRecord &) -> std::optional<rec::SetTextAlignment> {
        if (codes == nullptr) return std::nullopt;
        // The first code is the horizontal alignment and the second the vertical one.
        return rec::SetTextAlignment{codes[0], codes[1]};
    });
}

void DlSelectFont(DrawingDevice device, int16_t font) { SetInt<IntAttr::SelectFont>(device, font); }

void DlPolyline(DrawingDevice device, int16_t count, const DlPoint *points) {
    // A count of 0, a negative count or a null array still records a polyline, one without points,
    // so players must accept an empty list.
    RecordCall(device, op::Polyline,
               [&](DlDeviceRecord &) -> std::optional<rec::Polyline> { return rec::Polyline{PointsOf(count, points)}; });
}

void DlPolymarker(DrawingDevice device, int16_t count, const DlPoint *points) {
    RecordCall(device, op::Polymarker,
               [&](DlDeviceRecord &) -> std::optional<rec::Polymarker> { return rec::Polymarker{PointsOf(count, points)}; });
}

// The box slots hold 16-bit integers in their first two bytes.
void DlFullArc(DrawingDevice device, const DlPoint *centre, const DlCoord box[4]) {
    RecordCall(device, op::FullArc, [&](DlDeviceRecord &) -> std::optional<rec::FullArc> {
        if (centre == nullptr || box == nullptr) return std::nullopt;
        rec::FullArc arc{*centre, {}};
        for (int i = 0; i < 4; ++i) {
            int16_t value;
            // Copies the slot's first two bytes in the machine's own byte order; reading the real
            // member would turn them into an unrelated number. On a little-endian machine the
            // bytes 2C 01 give 300 and 9C FF give -100, and the sign survives the widening to 32
            // bits.
            std::memcpy(&value, &box[i], sizeof value);
            arc.box[i] = value;
        }
        return arc;
    });
}

void DlArc(DrawingDevice device, const DlPoint *centre, const double axisEnds[4], const double vectors[4]) {
    RecordCall(device, op::Arc, [&](DlDeviceRecord &) -> std::optional<rec::Arc> {
        // All three pointers are needed; one null among them drops the whole arc, so no
        // half-filled record reaches a player.
        if (centre == nullptr || axisEnds == nullptr || vectors == nullptr) return std::nullopt;
        // Each array of four is split into two points: axisEnds of 10, 0, 0, 5 gives the axis ends
        // (10, 0) and (0, 5). The vectors give start and then end.
        return rec::Arc{*centre,
                        {axisEnds[0], axisEnds[1]},
                        {axisEnds[2], axisEnds[3]},
                        {vectors[0], vectors[1]},
                        {vectors[2], vectors[3]}};
    });
}

void DlText(DrawingDevice device, const DlPoint *position, int16_t final, const char *text) {
    RecordCall(device, op::Text, [&](DlDeviceRecord &) -> std::optional<rec::Text> {
        // Without a position there is nowhere to put the text, so the call is dropped; a null text
        // is merely recorded as empty.
        if (position == nullptr) return std::nullopt;
        return rec::Text{*position, final, TextOf(text)};
    });
}

void DlTextFitted(DrawingDevice device, const double extent[2], const DlPoint *position, int16_t final,
                  const char *text) {
    RecordCall(device, op::TextFitted, [&](DlDeviceRecord &) -> std::optional<rec::TextFitted> {
        if (extent == nullptr || position == nullptr) return std::nullopt;
        // The extent is width first, then height.
        return rec::TextFitted{extent[0], extent[1], *position, final, TextOf(text)};
    });
}

void DlBeginArea(DrawingDevice device) { Bare<Marker::BeginArea>(device); }
void DlEndArea(DrawingDevice device) { Bare<Marker::EndArea>(device); }
void DlCloseFigure(DrawingDevice device) { Bare<Marker::CloseFigure>(device); }

void DlBeginImage(DrawingDevice device, const double rect[4], const int32_t size[2], int16_t depth, int16_t a,
                  int16_t b, int16_t c, int16_t d) {
    RecordCall(device, op::BeginImage, [&](DlDeviceRecord &) -> std::optional<rec::BeginImage> {
        if (rect == nullptr || size == nullptr) return std::nullopt;
        // The size is width, then height, stored unchecked. The pixels follow separately through
        // DlImageRows, and nothing here ties the two together.
        return rec::BeginImage{RectOf(rect), size[0], size[1], depth, a, b, c, d};
    });
}

// The record always holds rows × stride bytes: a block with no rows pointer,
// a negative row count or an absurd size is recorded with no rows.
void DlImageRows(DrawingDevice device, const double rect[4], const int32_t size[2], int16_t depth, int16_t flag,
                 const uint8_t *rows) {
    RecordCall(device, op::ImageRows, [&](DlDeviceRecord &) -> std::optional<rec::ImageRows> {
        if (rect == nullptr || size == nullptr) return std::nullopt;
        rec::ImageRows block{RectOf(rect), size[0], size[1], depth, flag, {}};
        // One factor is widened before multiplying, because 65536 rows of 65536 bytes would
        // already overflow 32 bits. Width 10 at depth -4 takes 40 bits, which is 5 bytes padded to
        // 8, so 100 such rows make 800 bytes.
        const int64_t bytes = int64_t(block.rows) * qzgdi::ImageStride(block.width, depth);
        // The limit itself is allowed: exactly 268435456 bytes pass and one more does not. A
        // refused block keeps its rectangle, width, depth and flag, so the call still shows in the
        // recording.
        if (rows == nullptr || block.rows < 0 || bytes > kMaxImageBlockBytes) {
            block.rows = 0;
        } else {
            block.bytes = {rows, size_t(bytes)};
        }
        return block;
    });
}

void DlEndImage(DrawingDevice device) { Bare<Marker::EndImage>(device); }

}  // extern "C"
