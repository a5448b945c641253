// The order codes of the GDF order stream the interpreter knows. An attribute
// order (code below 0x80) comes in a set form and a push-and-set form, which
// first saves the attribute on the attribute stack; the push-and-set form is
// the set form with bit 6 set, except for the character cell (0x03) and the
// pattern symbol (0x09). Every other code is read and passed over.
#pragma once

#include <cstdint>

namespace zared::order {

// ---- attributes: set form, push-and-set form ----
inline constexpr uint8_t kSetCharCell = 0x33;
inline constexpr uint8_t kPushSetCharCell = 0x03;
inline constexpr uint8_t kSetPatternSymbol = 0x28;
inline constexpr uint8_t kPushSetPatternSymbol = 0x09;
inline constexpr uint8_t kSetColor = 0x0A;
inline constexpr uint8_t kPushSetColor = 0x4A;
inline constexpr uint8_t kSetMix = 0x0C;
inline constexpr uint8_t kPushSetMix = 0x4C;
inline constexpr uint8_t kSetBackgroundMix = 0x0D;
inline constexpr uint8_t kPushSetBackgroundMix = 0x4D;
inline constexpr uint8_t kSetCharAlignment = 0x10;
inline constexpr uint8_t kPushSetCharAlignment = 0x50;
inline constexpr uint8_t kSetFractionalLineWidth = 0x11;
inline constexpr uint8_t kPushSetFractionalLineWidth = 0x51;
inline constexpr uint8_t kSetLineType = 0x18;
inline constexpr uint8_t kPushSetLineType = 0x58;
inline constexpr uint8_t kSetLineWidth = 0x19;
inline constexpr uint8_t kPushSetLineWidth = 0x59;
inline constexpr uint8_t kSetCurrentPosition = 0x21;
inline constexpr uint8_t kPushSetCurrentPosition = 0x61;
inline constexpr uint8_t kSetArcParameters = 0x22;
inline constexpr uint8_t kPushSetArcParameters = 0x62;
inline constexpr uint8_t kSetModelTransform = 0x24;
inline constexpr uint8_t kPushSetModelTransform = 0x64;
inline constexpr uint8_t kSetExtendedColor = 0x26;
inline constexpr uint8_t kPushSetExtendedColor = 0x66;
inline constexpr uint8_t kSetViewingWindow = 0x27;
inline constexpr uint8_t kPushSetViewingWindow = 0x67;
inline constexpr uint8_t kSetMarkerSymbol = 0x29;
inline constexpr uint8_t kPushSetMarkerSymbol = 0x69;
inline constexpr uint8_t kSetCharAngle = 0x34;
inline constexpr uint8_t kPushSetCharAngle = 0x74;
inline constexpr uint8_t kSetCharShear = 0x36;
inline constexpr uint8_t kPushSetCharShear = 0x76;
inline constexpr uint8_t kSetCharSet = 0x38;
inline constexpr uint8_t kPushSetCharSet = 0x78;

// Push-and-set forms that only save: no handler carries them (nor their
// set forms 0x35, 0x37, 0x39, 0x3A) out; their values live on the stack.
inline constexpr uint8_t kPushHeldWord = 0x23;
inline constexpr uint8_t kPushSetCharPair = 0x75;
inline constexpr uint8_t kPushSetMarkerCell = 0x77;
inline constexpr uint8_t kPushSetCharPrecision = 0x79;
inline constexpr uint8_t kPushSetCharDirection = 0x7A;

inline constexpr uint8_t kPop = 0x3F;

// ---- structure ----
inline constexpr uint8_t kCallSegment = 0x07;
inline constexpr uint8_t kEndArea = 0x60;
inline constexpr uint8_t kBeginArea = 0x68;
inline constexpr uint8_t kBeginSegment = 0x70;
inline constexpr uint8_t kEndSegment = 0x71;

// ---- drawing: at the current position, at a given position ----
inline constexpr uint8_t kLineAtCurrent = 0x81;
inline constexpr uint8_t kLineAtGiven = 0xC1;
inline constexpr uint8_t kRelativeLineAtCurrent = 0xA1;
inline constexpr uint8_t kRelativeLineAtGiven = 0xE1;
inline constexpr uint8_t kMarkerAtCurrent = 0x82;
inline constexpr uint8_t kMarkerAtGiven = 0xC2;
inline constexpr uint8_t kCharStringAtCurrent = 0x83;
inline constexpr uint8_t kCharStringAtGiven = 0xC3;
inline constexpr uint8_t kArcAtCurrent = 0x86;
inline constexpr uint8_t kArcAtGiven = 0xC6;
inline constexpr uint8_t kFullArcAtCurrent = 0x87;
inline constexpr uint8_t kFullArcAtGiven = 0xC7;
inline constexpr uint8_t kBeginImageAtCurrent = 0x91;
inline constexpr uint8_t kBeginImageAtGiven = 0xD1;
inline constexpr uint8_t kImageData = 0x92;
inline constexpr uint8_t kEndImage = 0x93;

// How an order is framed in the stream: 0x00 is its code alone; an
// attribute code (below 0x80) with bit 3 set is followed by one data byte and
// no length; every other code by a length byte and that many data bytes.
enum class Frame { CodeOnly, OneDataByte, LengthByte };

constexpr Frame FrameOf(uint8_t code) {
    if (code == 0x00) return Frame::CodeOnly;
    if ((code & 0x80) == 0 && (code & 0x08) != 0) return Frame::OneDataByte;
    return Frame::LengthByte;
}

}  // namespace zared::order
