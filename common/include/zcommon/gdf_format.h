// The GDF order stream as every reader of it sees it: the order codes and
// their names, how an order is framed, the one-byte filler rule, and the
// codes of the picture header and the prologue. The filter reads pictures by
// it; the scanners (--info, the text-mode recognition, the readers of
// containers) frame them by it, so that all of them find the same orders.
#pragma once

#include <cstdint>

namespace zcommon::gdf {

// Every order code a reader knows: its constant, its code, and what the
// order is called in a description of a picture (null: the order is known,
// but only to be passed over or saved).
//
// An attribute order (code below 0x80) comes in a set form and a push-and-set
// form, which first saves the attribute on the attribute stack; the
// push-and-set form is the set form with bit 6 set, except for the character
// cell (0x03) and the pattern symbol (0x09). Drawing orders come at the
// current position and at a given position. Every code not listed is read
// and passed over.
#define ZCOMMON_GDF_ORDERS(X)                                              \
    /* ---- the picture's frame ---- */                                    \
    X(kNoOp, 0x00, "no-op")                                                \
    X(kPictureHeader, 0x01, "picture header")                              \
    X(kPrologueEntry, 0x02, "prologue entry")                              \
    /* ---- attributes: set form, push-and-set form ---- */                \
    X(kSetCharCell, 0x33, "character cell")                                \
    X(kPushSetCharCell, 0x03, "character cell")                            \
    X(kSetPatternSymbol, 0x28, "pattern symbol")                           \
    X(kPushSetPatternSymbol, 0x09, "pattern symbol")                       \
    X(kSetColor, 0x0A, "colour")                                           \
    X(kPushSetColor, 0x4A, "colour")                                       \
    X(kSetMix, 0x0C, "mix")                                                \
    X(kPushSetMix, 0x4C, "mix")                                            \
    X(kSetBackgroundMix, 0x0D, "background mix")                           \
    X(kPushSetBackgroundMix, 0x4D, "background mix")                       \
    X(kSetCharAlignment, 0x10, "character alignment")                      \
    X(kPushSetCharAlignment, 0x50, "character alignment")                  \
    X(kSetFractionalLineWidth, 0x11, "fractional line width")              \
    X(kPushSetFractionalLineWidth, 0x51, "fractional line width")          \
    X(kSetLineType, 0x18, "line type")                                     \
    X(kPushSetLineType, 0x58, "line type")                                 \
    X(kSetLineWidth, 0x19, "line width")                                   \
    X(kPushSetLineWidth, 0x59, "line width")                               \
    X(kSetCurrentPosition, 0x21, "current position")                       \
    X(kPushSetCurrentPosition, 0x61, "current position")                   \
    X(kSetArcParameters, 0x22, "arc parameters")                           \
    X(kPushSetArcParameters, 0x62, "arc parameters")                       \
    X(kSetModelTransform, 0x24, "model transform")                         \
    X(kPushSetModelTransform, 0x64, "model transform")                     \
    X(kSetExtendedColor, 0x26, "extended colour")                          \
    X(kPushSetExtendedColor, 0x66, "extended colour")                      \
    X(kSetViewingWindow, 0x27, "viewing window")                           \
    X(kPushSetViewingWindow, 0x67, "viewing window")                       \
    X(kSetMarkerSymbol, 0x29, "marker symbol")                             \
    X(kPushSetMarkerSymbol, 0x69, "marker symbol")                         \
    X(kSetCharAngle, 0x34, "character angle")                              \
    X(kPushSetCharAngle, 0x74, "character angle")                          \
    X(kSetCharShear, 0x36, "character shear")                              \
    X(kPushSetCharShear, 0x76, "character shear")                          \
    X(kSetCharSet, 0x38, "character set")                                  \
    X(kPushSetCharSet, 0x78, "character set")                              \
    /* Push-and-set forms that only save: nothing carries them (nor their  \
       set forms 0x35, 0x37, 0x39, 0x3A) out; their values live on the     \
       stack. */                                                           \
    X(kPushHeldWord, 0x23, nullptr)                                        \
    X(kPushSetCharPair, 0x75, nullptr)                                     \
    X(kPushSetMarkerCell, 0x77, nullptr)                                   \
    X(kPushSetCharPrecision, 0x79, nullptr)                                \
    X(kPushSetCharDirection, 0x7A, nullptr)                                \
    X(kPop, 0x3F, "pop attribute")                                         \
    /* ---- structure ---- */                                              \
    X(kCallSegment, 0x07, "call segment")                                  \
    X(kEndArea, 0x60, "end area")                                          \
    X(kBeginArea, 0x68, "begin area")                                      \
    X(kBeginSegment, 0x70, "begin segment")                                \
    X(kEndSegment, 0x71, "end segment")                                    \
    /* ---- drawing: at the current position, at a given position ---- */  \
    X(kLineAtCurrent, 0x81, "line")                                        \
    X(kLineAtGiven, 0xC1, "line")                                          \
    X(kRelativeLineAtCurrent, 0xA1, "line")                                \
    X(kRelativeLineAtGiven, 0xE1, "line")                                  \
    X(kMarkerAtCurrent, 0x82, "marker")                                    \
    X(kMarkerAtGiven, 0xC2, "marker")                                      \
    X(kCharStringAtCurrent, 0x83, "character string")                      \
    X(kCharStringAtGiven, 0xC3, "character string")                        \
    X(kArcAtCurrent, 0x86, "arc")                                          \
    X(kArcAtGiven, 0xC6, "arc")                                            \
    X(kFullArcAtCurrent, 0x87, "full arc")                                 \
    X(kFullArcAtGiven, 0xC7, "full arc")                                   \
    X(kBeginImageAtCurrent, 0x91, "begin image")                           \
    X(kBeginImageAtGiven, 0xD1, "begin image")                             \
    X(kImageData, 0x92, "image data")                                      \
    X(kEndImage, 0x93, "end image")

#define ZCOMMON_GDF_ORDER_CONSTANT(constant, code, name) inline constexpr uint8_t constant = code;
ZCOMMON_GDF_ORDERS(ZCOMMON_GDF_ORDER_CONSTANT)
#undef ZCOMMON_GDF_ORDER_CONSTANT

// What a description calls the order of `code`; null for a code that is only
// passed over or saved.
constexpr const char *OrderName(uint8_t code) {
    switch (code) {
#define ZCOMMON_GDF_ORDER_NAME(constant, value, name) \
    case value: return name;
        ZCOMMON_GDF_ORDERS(ZCOMMON_GDF_ORDER_NAME)
#undef ZCOMMON_GDF_ORDER_NAME
    default: return nullptr;
    }
}

// How an order is framed in the stream: 0x00 is its code alone; an
// attribute code (below 0x80) with bit 3 set is followed by one data byte and
// no length; every other code by a length byte and that many data bytes.
enum class Frame { CodeOnly, OneDataByte, LengthByte };

constexpr Frame FrameOf(uint8_t code) {
    if (code == kNoOp) return Frame::CodeOnly;
    if ((code & 0x80) == 0 && (code & 0x08) != 0) return Frame::OneDataByte;
    return Frame::LengthByte;
}

// Bytes an order's code and length take before its data.
constexpr int HeadBytesOf(uint8_t code) { return FrameOf(code) == Frame::LengthByte ? 2 : 1; }

// The filler rule: after an order (and after a prologue entry that is not a
// section marker) one zero byte is filler and is passed over; a second zero
// byte is an order of its own.
constexpr bool IsFiller(uint8_t byte) { return byte == 0x00; }

// ---- the prologue ----
// The picture header (kPictureHeader, length, data; no filler after it) may
// be followed by a symbol-set section and an attribute section. Each section
// is a run of entries (kPrologueEntry, length L, L data bytes); an entry of
// two bytes is a marker: its first data byte opens a section, or
// kEndEntryType in its second ends it. A section begins with the marker
// kPrologueEntry 2 <section>.
inline constexpr uint8_t kSymbolSetSection = 0x01;
inline constexpr uint8_t kAttributeSection = 0x02;
inline constexpr int kMarkerEntryLength = 2;
inline constexpr uint8_t kEndEntryType = 0x7F;
// Attribute entries: data byte 1 is the type. An entry of 0 or 1 bytes has
// its length in the type's place; type 0x01 is taken as 0xEE.
inline constexpr uint8_t kPictureUnitsType = 0x20;

constexpr int AttributeEntryType(int type) { return type == 0x01 ? 0xEE : type; }

// The types of attribute entry a picture may hold: an entry of any other type
// ends the prologue, and what follows it is read as orders.
constexpr bool IsAcceptedAttributeType(int type) {
    switch (type) {
    case 0x01: case 0x0C: case 0x0D: case 0x0E: case 0x10: case 0x11: case 0x18:
    case kPictureUnitsType: case 0x22: case 0x26: case 0x27: case 0x28: case 0x29: case 0x43: case 0xEE:
        return true;
    default:
        return type >= 0x32 && type <= 0x3A;
    }
}

}  // namespace zcommon::gdf
