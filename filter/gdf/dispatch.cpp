// Order dispatch, segments and the attribute stack.
#include <cmath>
#include <cstring>

#include "gdf/gdf.h"
#include "run/status.h"

static constexpr int32_t kSegmentTableStep = 100;

static DrawingDevice Device(GdfContext *context) { return context->setup->device; }

// ---- order loop and dispatch ----

int32_t RunOrderLoop(GdfContext *context) {
    for (;;) {
        uint8_t code = 0;
        int length = 0;
        if (!ReadOrderHeader(context, &code, &length)) return 0;
        if (!ReadOrderData(context, length)) {
            ReportStatus(context->setup, kStatusShortData);
            return kStatusShortData;
        }
        DispatchOrder(context, code, length);
        if (SkipFillByte(context) != 0) return 1;
        UpdateProgress(context->input, context->setup);
        const int32_t status = CheckStop(context->setup);
        if (status == kStatusStopped) return kStatusStopped;
        if (status != 0) {
            ReportStatus(context->setup, status);
            return status;
        }
    }
}

static int32_t InputPosition(GdfContext *context) { return DlSeekFile(context->input, 0, 1); }

// Call segment: a call starts only when none is in progress and the segment
// is recorded; it ends at the end segment order that returns from it.
// Once the re-reading allowance is spent, calls are passed over.
static void StartSegmentCall(GdfContext *context) {
    if (context->inSegmentCall != 0) return;
    if (!RereadAllowed(context)) return;
    context->inSegmentCall = 1;
    context->segmentReturnPos = InputPosition(context);
    if (CallSegment(context) != 0)
        context->inSegmentCall = 0;
    else
        context->segmentCallStart = InputPosition(context);
}

static void EndSegmentCall(GdfContext *context) {
    if (context->inSegmentCall != 1) return;
    ChargeReread(context, int64_t(InputPosition(context)) - context->segmentCallStart);
    DlSeekFile(context->input, context->segmentReturnPos, 0);
    context->inSegmentCall = 0;
}

int32_t DispatchOrder(GdfContext *context, uint8_t code, int length) {
    SaveAttribute(context, code);
    uint8_t *data = context->order;
    switch (code) {
    case 0x03: case 0x33: SetCharCell(context, data); break;
    case 0x07: StartSegmentCall(context); break;
    case 0x09: case 0x28: SetPatternSymbol(context, data); break;
    case 0x0A: case 0x4A: SetColor(context, data); break;
    case 0x0C: case 0x4C: SetMix(context, data); break;
    case 0x0D: case 0x4D: SetBackgroundMix(context, data); break;
    case 0x10: case 0x50: SetCharAlignment(context, data); break;
    case 0x11: case 0x51: SetFractionalLineWidth(context, data); break;
    case 0x18: case 0x58: SetLineType(context, data); break;
    case 0x19: case 0x59: SetLineWidth(context, data); break;
    case 0x21: case 0x61: SetCurrentPosition(context, data); break;
    case 0x22: case 0x62: SetArcParameters(context, data); break;
    case 0x24: case 0x64: SetModelTransform(context, data); break;
    case 0x26: case 0x66: SetExtendedColor(context, data); break;
    case 0x27: case 0x67: SetViewingWindow(context, data); break;
    case 0x29: case 0x69: SetMarkerSymbol(context, data); break;
    case 0x34: case 0x74: SetCharAngle(context, data); break;
    case 0x36: case 0x76: SetCharShear(context, data); break;
    case 0x38: case 0x78: SetCharSet(context, data); break;
    case 0x3F: RestoreAttribute(context); break;
    case 0x60: EndArea(context); break;
    case 0x68: BeginArea(context, data); break;
    case 0x70: RecordSegment(context); break;
    case 0x71: EndSegmentCall(context); break;
    case 0x81: LineAtCurrentPosition(context, data, length); break;
    case 0x82: MarkerAtCurrentPosition(context, data, length); break;
    case 0x83: case 0xC3: CharacterString(context, code, data, length); break;
    case 0x86: ArcAtCurrentPosition(context, data); break;
    case 0x87: case 0xC7: FullArc(context, data, code); break;
    case 0x91: case 0xD1: BeginImage(context, code, data, length); break;
    case 0x92: ImageData(context, data, length); break;
    case 0x93: EndImage(context); break;
    case 0xA1: RelativeLineAtCurrentPosition(context, data, length); break;
    case 0xC1: LineAtGivenPosition(context, data, length); break;
    case 0xC2: MarkerAtGivenPosition(context, data, length); break;
    case 0xC6: ArcAtGivenPosition(context, data); break;
    case 0xE1: RelativeLineAtGivenPosition(context, data, length); break;
    default: break;  // read and passed over
    }
    return 0;
}

// ---- segments ----

// The identifier is the first four bytes of the order; shorter orders read
// zeros for the missing bytes.
static bool SameIdentifier(const SegmentEntry &entry, const uint8_t *identifier) {
    return std::memcmp(entry.identifier, identifier, sizeof entry.identifier) == 0;
}

// The lookup index keeps finding a segment cheap however many a picture
// records; without it (no memory) the table is searched in order.
static constexpr int32_t kFirstIndexSize = 256;
static constexpr int32_t kLargestIndexSize = int32_t(1) << 28;

static uint32_t IndexSlot(const uint8_t *identifier, int32_t size) {
    uint32_t key = (uint32_t(identifier[0]) << 24) | (uint32_t(identifier[1]) << 16) |
                   (uint32_t(identifier[2]) << 8) | uint32_t(identifier[3]);
    key *= 2654435761u;
    key ^= key >> 15;
    return key & uint32_t(size - 1);
}

static void FreeSegmentIndex(GdfContext *context) {
    if (context->segmentIndexHandle == nullptr) return;
    GlobalUnlock(context->segmentIndexHandle);
    GlobalFree(context->segmentIndexHandle);
    context->segmentIndexHandle = nullptr;
    context->segmentIndex = nullptr;
    context->segmentIndexSize = 0;
}

static void IndexEntry(GdfContext *context, int32_t entry) {
    const int32_t mask = context->segmentIndexSize - 1;
    uint32_t slot = IndexSlot(context->segments[entry].identifier, context->segmentIndexSize);
    while (context->segmentIndex[slot] != 0) slot = (slot + 1) & uint32_t(mask);
    context->segmentIndex[slot] = entry + 1;
}

// Adds the newest entry to the index, rebuilding it larger when it is half full.
static void IndexNewestSegment(GdfContext *context) {
    const int32_t count = context->segmentCount;
    if (context->segmentIndexSize != 0 && count * 2 <= context->segmentIndexSize) {
        IndexEntry(context, count - 1);
        return;
    }
    int32_t size = context->segmentIndexSize != 0 ? context->segmentIndexSize : kFirstIndexSize;
    while (size < kLargestIndexSize && size < count * 2) size *= 2;
    FreeSegmentIndex(context);
    if (size < count * 2) return;
    HGLOBAL handle = GlobalAlloc(GHND, SIZE_T(size) * sizeof(int32_t));
    if (handle == nullptr) return;
    auto *slots = static_cast<int32_t *>(GlobalLock(handle));
    if (slots == nullptr) {
        GlobalFree(handle);
        return;
    }
    context->segmentIndexHandle = handle;
    context->segmentIndex = slots;
    context->segmentIndexSize = size;
    for (int32_t i = 0; i < count; ++i) IndexEntry(context, i);
}

// The entry number of a recorded identifier, or -1.
static int32_t FindSegment(GdfContext *context, const uint8_t *identifier) {
    if (context->segments == nullptr) return -1;
    if (context->segmentIndexSize != 0) {
        const uint32_t mask = uint32_t(context->segmentIndexSize - 1);
        for (uint32_t slot = IndexSlot(identifier, context->segmentIndexSize);; slot = (slot + 1) & mask) {
            const int32_t entry = context->segmentIndex[slot] - 1;
            if (entry < 0) return -1;
            if (SameIdentifier(context->segments[entry], identifier)) return entry;
        }
    }
    for (int32_t i = 0; i < context->segmentCount; ++i) {
        if (SameIdentifier(context->segments[i], identifier)) return i;
    }
    return -1;
}

int32_t RecordSegment(GdfContext *context) {
    const uint8_t *identifier = context->order;
    if (context->segments == nullptr) context->segmentCount = 0;  // a table that could not be locked
    if (FindSegment(context, identifier) >= 0) return 0;
    if (context->segmentCount % kSegmentTableStep == 0) {
        const SIZE_T bytes = SIZE_T(context->segmentCount + kSegmentTableStep) * sizeof(SegmentEntry);
        HGLOBAL grown = nullptr;
        if (context->segmentTableHandle == nullptr) {
            grown = GlobalAlloc(GHND, bytes);
        } else {
            GlobalUnlock(context->segmentTableHandle);
            context->segments = nullptr;
            grown = GlobalReAlloc(context->segmentTableHandle, bytes, GHND);
        }
        if (grown == nullptr) {
            // The table keeps its entries; this segment is not recorded.
            if (context->segmentTableHandle != nullptr) {
                context->segments = static_cast<SegmentEntry *>(GlobalLock(context->segmentTableHandle));
            }
            ReportStatus(context->setup, kStatusNoMemory);
            return kStatusNoMemory;
        }
        context->segmentTableHandle = grown;
        context->segments = static_cast<SegmentEntry *>(GlobalLock(grown));
        if (context->segments == nullptr) {
            ReportStatus(context->setup, kStatusNoMemory);
            return kStatusNoMemory;
        }
    }
    SegmentEntry &entry = context->segments[context->segmentCount];
    std::memcpy(entry.identifier, identifier, sizeof entry.identifier);
    entry.position = InputPosition(context);
    ++context->segmentCount;
    IndexNewestSegment(context);
    return 0;
}

int32_t CallSegment(GdfContext *context) {
    const int32_t entry = FindSegment(context, context->order);
    if (entry < 0) return 1;
    DlSeekFile(context->input, context->segments[entry].position, 0);
    return 0;
}

// ---- attribute stack ----

// A value cut toward zero to a 16-bit integer, clamped, and 0 for a NaN.
static double TruncateTo16Bits(double value) {
    if (std::isnan(value)) return 0.0;
    if (value <= -32768.0) return -32768.0;
    if (value >= 32767.0) return 32767.0;
    return double(int16_t(value));
}

// Size of the values each saving code writes; 0 for codes that save nothing.
static int SavedSize(uint8_t code) {
    switch (code) {
    case 0x03: return 16;
    case 0x09: return 6;
    case 0x23: return 4;
    case 0x4A: case 0x4C: case 0x4D: return 1;
    case 0x50: return 2;
    case 0x51: return 8;
    case 0x58: return 5;
    case 0x59: return 2;
    case 0x61: return 16;
    case 0x62: return 32;
    case 0x64: return 72;
    case 0x66: return 1;
    case 0x67: return 48;
    case 0x69: return 1;
    case 0x74: return 8;
    case 0x75: case 0x76: case 0x77: return 16;
    case 0x78: case 0x79: case 0x7A: return 1;
    default: return 0;
    }
}

// One direction of the attribute file: the writers for a save, the readers
// for a pop, with the same order and widths.
struct AttributeTransfer {
    GdfContext *context;
    bool reading;

    void Bytes(void *value, int32_t count) const {
        if (reading) DlReadBytes(context->attrFile, value, count);
        else DlWriteBytes(context->attrFile, value, count);
    }
    void Shorts(int16_t *value, int32_t count) const {
        if (reading) DlReadShorts(context->attrFile, value, count);
        else DlWriteShorts(context->attrFile, value, count);
    }
    void Doubles(double *value, int32_t count) const {
        if (reading) DlReadDoubles(context->attrFile, value, count);
        else DlWriteDoubles(context->attrFile, value, count);
    }
};

// Moves the values of one saving code between their fields and the file.
static void TransferAttribute(const AttributeTransfer &file, uint8_t code) {
    GdfContext *c = file.context;
    switch (code) {
    case 0x03: {
        double cell[2] = {c->charCellWidth, c->charHeight};
        file.Doubles(cell, 2);
        c->charCellWidth = cell[0];
        c->charHeight = cell[1];
        break;
    }
    case 0x09: {
        int16_t fill[3] = {c->fillStyle, c->fillPattern, c->fillIsColor};
        file.Shorts(fill, 3);
        c->fillStyle = fill[0];
        c->fillPattern = fill[1];
        c->fillIsColor = fill[2];
        break;
    }
    case 0x23: file.Bytes(c->heldValue23, 4); break;
    case 0x4A: file.Bytes(&c->color, 1); break;
    case 0x4C: file.Bytes(&c->backgroundMix, 1); break;
    case 0x4D: file.Bytes(&c->mix, 1); break;
    case 0x50: {
        uint8_t align[2] = {c->charAlignH, c->charAlignV};
        file.Bytes(align, 2);
        c->charAlignH = align[0];
        c->charAlignV = align[1];
        break;
    }
    case 0x51: file.Doubles(&c->fractionalLineWidth, 1); break;
    case 0x58: {
        auto style = uint8_t(int8_t(c->lineType));
        int32_t drawLines = c->drawLines;
        file.Bytes(&style, 1);
        file.Bytes(&drawLines, 4);
        c->lineType = int8_t(style);
        c->drawLines = drawLines;
        break;
    }
    case 0x59: {
        auto width = int16_t(c->lineWidth);
        file.Shorts(&width, 1);
        c->lineWidth = width;
        break;
    }
    case 0x61: {
        double position[2] = {c->currentPosition.x, c->currentPosition.y};
        file.Doubles(position, 2);
        c->currentPosition = {position[0], position[1]};
        break;
    }
    case 0x62: file.Doubles(c->arcParams, 4); break;
    case 0x64: file.Doubles(&c->modelTransform[0][0], 9); break;
    case 0x66: file.Bytes(&c->extendedColor, 1); break;
    case 0x67: file.Doubles(&c->auxTransform[0][0], 6); break;
    case 0x69: {
        auto symbol = uint8_t(int8_t(c->markerSymbol));
        file.Bytes(&symbol, 1);
        c->markerSymbol = int8_t(symbol);
        break;
    }
    case 0x74: file.Doubles(&c->charAngle, 1); break;
    case 0x75: file.Doubles(c->heldPair75, 2); break;
    case 0x76: {
        double shear[2] = {c->charShearX, c->charShearY};
        file.Doubles(shear, 2);
        c->charShearX = shear[0];
        c->charShearY = shear[1];
        break;
    }
    case 0x77: file.Doubles(c->markerCell, 2); break;
    case 0x78: file.Bytes(&c->fontNumber, 1); break;
    case 0x79: file.Bytes(&c->heldByte79, 1); break;
    case 0x7A: file.Bytes(&c->heldByte7A, 1); break;
    default: break;
    }
}

// Sends a restored attribute to the device again.
static void ResendAttribute(GdfContext *context, uint8_t code) {
    DrawingDevice device = Device(context);
    switch (code) {
    case 0x03: DlSetCharHeight(device, context->charHeight); break;
    case 0x09: ApplyFill(context); break;
    case 0x4A: ApplyColor(context, context->color, 0); break;
    case 0x4D: DlSetMixMode(device, context->mix); break;
    case 0x50: {
        const int16_t codes[2] = {context->charAlignH, context->charAlignV};
        const uint8_t reserved[8] = {};
        DlSetTextAlignment(device, codes, reserved);
        break;
    }
    case 0x51: {
        const double width = TruncateTo16Bits(context->fractionalLineWidth);
        DlSetLineWidth(device, &width);
        DlSetBorderWidth(device, &width);
        break;
    }
    case 0x58:
        DlSetLineStyle(device, context->lineType);
        DlSetBorderStyle(device, context->lineType);
        break;
    case 0x59: {
        const double width = double(context->lineWidth);
        DlSetLineWidth(device, &width);
        DlSetBorderWidth(device, &width);
        break;
    }
    case 0x66: ApplyColor(context, context->extendedColor, 0); break;
    case 0x69: DlSetMarkerSymbol(device, context->markerSymbol); break;
    case 0x74: SendCharAngle(context); break;
    case 0x77: {
        const double size = TruncateTo16Bits(context->markerCell[1]);
        DlSetMarkerSize(device, &size);
        break;
    }
    case 0x78: DlSelectFont(device, context->fontNumber); break;
    default: break;
    }
}

void SaveAttribute(GdfContext *context, uint8_t code) {
    const int size = SavedSize(code);
    if (size == 0 || context->attrFile == nullptr) return;
    TransferAttribute(AttributeTransfer{context, false}, code);
    const uint8_t record[2] = {code, uint8_t(size)};
    DlWriteRecord(context->attrFile, "CC", record, 1);
}

void RestoreAttribute(GdfContext *context) {
    DlFile file = context->attrFile;
    if (file == nullptr) return;
    // The top of the stack is the current position; at the start nothing is saved.
    const int32_t top = DlSeekFile(file, 0, 1);
    if (top < 2) return;
    uint8_t record[2] = {0, 0};
    if (DlSeekFile(file, -2, 1) == -1 || DlReadRecord(file, "CC", record, 1) != 1) {
        DlSeekFile(file, top, 0);
        return;
    }
    const uint8_t code = record[0];
    const int size = record[1];
    // Only an entry this conversion wrote is taken off.
    if (SavedSize(code) != size || top < size + 2) {
        DlSeekFile(file, top, 0);
        return;
    }
    DlSeekFile(file, -(size + 2), 1);
    TransferAttribute(AttributeTransfer{context, true}, code);
    ResendAttribute(context, code);
    DlSeekFile(file, -size, 1);
}

// ---- picture start values ----

void SetPictureDefaults(GdfContext *context) {
    GdfContext *c = context;
    c->drawLines = 1;
    c->currentPosition = {0.0, 0.0};
    c->arcParams[0] = 1.0;
    c->arcParams[1] = 1.0;
    c->arcParams[2] = 0.0;
    c->arcParams[3] = 0.0;
    c->mix = 1;
    c->color = 7;
    c->extendedColor = 7;
    c->backgroundMix = 3;
    c->fillStyle = 1;
    c->fillPattern = 0;
    c->charAngle = 0.0;
    c->charCellWidth = 3.0;
    c->charHeight = 3.0;
    c->charShearX = 0.0;
    c->charShearY = 0.0;
    c->heldPair75[0] = 0.0;
    c->heldPair75[1] = 10.0;
    c->heldByte7A = 1;
    c->fontNumber = 1;
    c->charAlignH = 1;
    c->charAlignV = 4;
    c->heldByte79 = 1;
    c->fractionalLineWidth = 1.0;
    c->lineType = 1;
    c->lineWidth = 1;
    c->markerCell[0] = 3.0;
    c->markerCell[1] = 3.0;
    c->markerSymbol = 3;
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) c->modelTransform[i][j] = i == j ? 1.0 : 0.0;
    }
    std::memcpy(c->auxTransform, c->modelTransform, sizeof c->auxTransform);
    c->unitScale = 20.0;
    c->scaleX = 1.0;
    c->scaleY = 1.0;
    std::memcpy(c->viewingWindow, c->window, sizeof c->viewingWindow);
}

void SendInitialAttributes(GdfContext *context) {
    ApplyColor(context, context->color, 0);
    DlSetBackgroundMode(Device(context), context->mix);
    ApplyFill(context);
}

void ReleaseInterpreter(GdfContext *context) {
    ReleaseImage(context);
    FreeSegmentIndex(context);
    if (context->segmentTableHandle != nullptr) {
        if (context->segments != nullptr) GlobalUnlock(context->segmentTableHandle);
        GlobalFree(context->segmentTableHandle);
        context->segmentTableHandle = nullptr;
        context->segments = nullptr;
        context->segmentCount = 0;
    }
}
