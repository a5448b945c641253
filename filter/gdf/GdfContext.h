// The interpreter record of one conversion: one zero-filled movable global
// block, locked for the whole run. Every field starts at zero.
#pragma once

#include <cstdint>

#include "qzgdi/dl.h"
#include "zplatform/win32.h"
#include "setup/fields.h"

namespace zared {

struct SetupBlock;

inline constexpr int kOrderBufferSize = 256;
inline constexpr int kMaxSymbolSets = 255;
inline constexpr int kPointBufferSize = 128;

// Decoders of the picture's coordinate format.
using DecodePointsFn = void (*)(int count, const uint8_t *data, DlPoint *destination);
using DecodeValuesFn = int (*)(int count, const uint8_t *data, double *destination);

struct SymbolSetDeclaration {
    int32_t identifier;
    char name[kSymbolSetNameLength + 1];  // translated to ANSI
};

struct SegmentEntry {
    uint8_t identifier[4];
    int32_t position;
};

// What one look-ahead of the three-raster form found between `from` (where
// it started) and `to` (the begin image order it found, or where the input
// ended or failed): a later look-ahead from within that stretch finds the same.
struct LookAheadScan {
    int32_t from;
    int32_t to;
    int32_t outcome;  // kLookAhead* in images.cpp
    int16_t width;
    int16_t height;
};

struct GdfContext {
    // files
    DlFile input;
    SetupBlock *setup;
    // attribute file
    DlFile attrFile;
    char attrFileName[kTextField];
    // symbol sets
    int32_t symbolSetCount;
    SymbolSetDeclaration symbolSets[kMaxSymbolSets];
    // segment table
    HGLOBAL segmentTableHandle;
    SegmentEntry *segments;
    int32_t segmentCount;
    int32_t segmentReturnPos;
    int32_t inSegmentCall;
    // lookup index of the segment table: open-addressed slots holding an
    // entry number + 1 (0 = free); a power of two slots, 0 while there is none
    HGLOBAL segmentIndexHandle;
    int32_t *segmentIndex;
    int32_t segmentIndexSize;
    // re-reading: where the segment of the call in progress starts, and the
    // bytes read again by segment calls so far
    int32_t segmentCallStart;
    int64_t rereadBytes;
    // picture space
    double window[4];  // x0, y0, x1, y1
    DecodePointsFn decodePoints;
    DecodeValuesFn decodeValues;
    int32_t coordSize;
    double unitScale;
    // order buffer: data of the current order or prologue entry; bytes past
    // the data read as 0
    uint8_t order[kOrderBufferSize];
    // bytes of `order` from here on are zero (a handler may write within its
    // order's data and the byte after it; the readers keep this up to date)
    int32_t orderFilled;
    // window scale
    double scaleX;
    double scaleY;
    // position
    DlPoint currentPosition;
    double arcParams[4];  // P', Q', R', S'
    // colour, mix and pattern
    uint8_t mix;
    uint8_t color;
    uint8_t extendedColor;
    uint8_t backgroundMix;
    int16_t fillStyle;
    int16_t fillPattern;
    int16_t fillIsColor;
    // characters
    double charAngle;
    double charCellWidth;
    double charHeight;
    double charShearX;
    double charShearY;
    // Values no order carries out: only the attribute stack saves and restores
    // them (order_codes.h names the codes).
    uint8_t heldWord[4];     // the 4-byte value of code 0x23
    double heldCharPair[2];  // the pair of code 0x75, a character attribute
    uint8_t charPrecision;
    uint8_t charDirection;
    uint8_t fontNumber;
    uint8_t charAlignH;
    uint8_t charAlignV;
    // lines and markers
    double fractionalLineWidth;
    int16_t lineType;
    int32_t lineWidth;
    double markerCell[2];
    int16_t markerSymbol;
    // transforms
    double modelTransform[3][3];
    double auxTransform[3][3];
    // images
    double imageRect[4];
    int16_t imageWidth;
    int16_t imageHeight;
    uint16_t imageFormat;
    int32_t imageStride;
    int32_t imageSize;
    HGLOBAL imageBuffer;
    int32_t rowsReceived;
    int32_t bandRows;
    int16_t planeCount;
    // the size the raster being read declared (within the first's buffer)
    int16_t rasterWidth;
    int16_t rasterHeight;
    // earlier look-aheads, sorted by `from`
    HGLOBAL lookAheadHandle;
    LookAheadScan *lookAheads;
    int32_t lookAheadCount;
    int32_t lookAheadCapacity;
    // viewing window, in picture units
    double viewingWindow[4];
    // scratch points
    DlPoint points[kPointBufferSize];
    // area and colour state
    int32_t inArea;
    int32_t areaPending;
    int32_t drawLines;
    uint8_t colorIndex;
    uint8_t fillColorIndex;
    int16_t mixIsOr;
    uint8_t charCellChanged;
};

}  // namespace zared
