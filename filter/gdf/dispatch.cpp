// Order dispatch, segments and the attribute stack.
#include <cmath>
#include <cstring>

#include "gdf/gdf.h"
#include "gdf/order_codes.h"
#include "run/status.h"

namespace zared {

using namespace zared::order;

// The segment table grows by this many entries at a time. RecordSegment reallocates whenever the
// count is a multiple of it, so at 0 entries the table gets room for 100 and at 100 entries room
// for 200.
static constexpr int32_t kSegmentTableStep = 100;

static DrawingDevice Device(GdfContext *context) { return context->setup->device; }

// ---- order loop and dispatch ----

int32_t RunOrderLoop(GdfContext *context) {
    // An order goes through header, data, dispatch, filler check, progress and stop check, in that
    // sequence. Handlers may move the input position, as segment calls do, so the filler check has
    // to follow the dispatch and work from wherever the order left the input.
    for (;;) {
        uint8_t code = 0;
        int length = 0;
        // Having no further order header is the normal end of the loop, which gives 0.
        if (!ReadOrderHeader(context, &code, &length)) return 0;
        if (!ReadOrderData(context, length)) {
            ReportStatus(context->setup, kStatusShortData);
            return kStatusShortData;
        }
        DispatchOrder(context, code, length);
        // The failure behind this was reported already, so only the stop is passed on and no
        // second status is sent.
        if (SkipFillByte(context) != 0) return kStoppedAfterReport;
        UpdateProgress(context->input, context->setup);
        const int32_t status = CheckStop(context->setup);
        // A stop is handed back without a report; other nonzero results of the check are reported
        // first.
        if (status == kStatusStopped) return kStatusStopped;
        if (status != 0) {
            ReportStatus(context->setup, status);
            return status;
        }
    }
}

// Seeking by 0 from the current position (origin 1) moves nothing and gives back the position
// itself.
static int32_t InputPosition(GdfContext *context) { return DlSeekFile(context->input, 0, 1); }

// Call segment: a call starts only when none is in progress and the segment
// is recorded; it ends at the end segment order that returns from it.
// Once the re-reading allowance is spent, calls are passed over.
static void StartSegmentCall(GdfContext *context) {
    // Only one return position is held, so a call met inside a called segment is passed over
    // instead of overwriting it.
    if (context->inSegmentCall != 0) return;
    if (!RereadAllowed(context)) return;
    context->inSegmentCall = 1;
    // The return position has to be taken before CallSegment moves the input. It lies ahead of the
    // filler check for the call order, which the order loop then makes once the segment has
    // returned.
    context->segmentReturnPos = InputPosition(context);
    // A nonzero result means the identifier is not recorded and the input has not moved. The flag
    // is taken back so that the next end segment order does not jump to the return position.
    if (CallSegment(context) != 0)
        context->inSegmentCall = 0;
    else
        context->segmentCallStart = InputPosition(context);
}

static void EndSegmentCall(GdfContext *context) {
    // An end segment order met while reading straight through the picture has no call to return
    // from and changes nothing.
    if (context->inSegmentCall != 1) return;
    // The bytes read during the call are counted before the seek back, while the input still
    // stands at the segment's end. Widening to 64 bits first keeps the subtraction from
    // overflowing.
    ChargeReread(context, int64_t(InputPosition(context)) - context->segmentCallStart);
    DlSeekFile(context->input, context->segmentReturnPos, 0);
    context->inSegmentCall = 0;
}

// Runs one order whose data ReadOrderData has placed in the order buffer. The buffer is
// zero-filled behind the data, so handlers that take no length read zeros where a short order
// ends. The result is 0 for every code; failures inside handlers do not come back through it.
int32_t DispatchOrder(GdfContext *context, uint8_t code, int length) {
    // Saving comes before the switch because the push-and-set forms share a handler with the plain
    // set forms, and that handler overwrites the old value. Codes in kSavedAttributes without a
    // case below, such as kPushSetMarkerCell, still save here and are then passed over.
    SaveAttribute(context, code);
    uint8_t *data = context->order;
    switch (code) {
    case kPushSetCharCell: case kSetCharCell: SetCharCell(context, data); break;
    case kCallSegment: StartSegmentCall(context); break;
    case kPushSetPatternSymbol: case kSetPatternSymbol: SetPatternSymbol(context, data); break;
    case kSetColor: case kPushSetColor: SetColor(context, data); break;
    case kSetMix: case kPushSetMix: SetMix(context, data); break;
    case kSetBackgroundMix: case kPushSetBackgroundMix: SetBackgroundMix(context, data); break;
    case kSetCharAlignment: case kPushSetCharAlignment: SetCharAlignment(context, data); break;
    case kSetFractionalLineWidth: case kPushSetFractionalLineWidth: SetFractionalLineWidth(context, data); break;
    case kSetLineType: case kPushSetLineType: SetLineType(context, data); break;
    case kSetLineWidth: case kPushSetLineWidth: SetLineWidth(context, data); break;
    case kSetCurrentPosition: case kPushSetCurrentPosition: SetCurrentPosition(context, data); break;
    case kSetArcParameters: case kPushSetArcParameters: SetArcParameters(context, data); break;
    case kSetModelTransform: case kPushSetModelTransform: SetModelTransform(context, data); break;
    case kSetExtendedColor: case kPushSetExtendedColor: SetExtendedColor(context, data); break;
    case kSetViewingWindow: case kPushSetViewingWindow: SetViewingWindow(context, data); break;
    case kSetMarkerSymbol: case kPushSetMarkerSymbol: SetMarkerSymbol(context, data); break;
    case kSetCharAngle: case kPushSetCharAngle: SetCharAngle(context, data); break;
    case kSetCharShear: case kPushSetCharShear: SetCharShear(context, data); break;
    case kSetCharSet: case kPushSetCharSet: SetCharSet(context, data); break;
    case kPop: RestoreAttribute(context); break;
    case kEndArea: EndArea(context); break;
    case kBeginArea: BeginArea(context, data); break;
    // The status is dropped: running out of memory is reported by RecordSegment, but the picture
    // goes on and that segment just cannot be called.
    case kBeginSegment: RecordSegment(context); break;
    case kEndSegment: EndSegmentCall(context); break;
    case kLineAtCurrent: LineAtCurrentPosition(context, data, length); break;
    case kMarkerAtCurrent: MarkerAtCurrentPosition(context, data, length); break;
    case kCharStringAtCurrent: case kCharStringAtGiven: CharacterString(context, code, data, length); break;
    case kArcAtCurrent: ArcAtCurrentPosition(context, data); break;
    case kFullArcAtCurrent: case kFullArcAtGiven: FullArc(context, data, code); break;
    case kBeginImageAtCurrent: case kBeginImageAtGiven: BeginImage(context, code, data, length); break;
    case kImageData: ImageData(context, data, length); break;
    case kEndImage: EndImage(context); break;
    case kRelativeLineAtCurrent: RelativeLineAtCurrentPosition(context, data, length); break;
    case kLineAtGiven: LineAtGivenPosition(context, data, length); break;
    case kMarkerAtGiven: MarkerAtGivenPosition(context, data, length); break;
    case kArcAtGiven: ArcAtGivenPosition(context, data); break;
    case kRelativeLineAtGiven: RelativeLineAtGivenPosition(context, data, length); break;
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
// Sizes are 256 doubled up to this limit, so they stay powers of two, as the slot masks need. At
// 2^28 slots of 4 bytes the index takes 2^30 bytes, and doubling never overflows an int32_t.
static constexpr int32_t kLargestIndexSize = int32_t(1) << 28;

// The home slot of an identifier; size must be a power of two, since size - 1 serves as the mask.
static uint32_t IndexSlot(const uint8_t *identifier, int32_t size) {
    uint32_t key = (uint32_t(identifier[0]) << 24) | (uint32_t(identifier[1]) << 16) |
                   (uint32_t(identifier[2]) << 8) | uint32_t(identifier[3]);
    key *= 2654435761u;
    // The mask keeps only low bits, and the low bits of a product depend only on the low bits of
    // the key. Without this fold, identifiers differing only in their third byte would share one
    // slot of a 256-slot index.
    key ^= key >> 15;
    return key & uint32_t(size - 1);
}

// Drops the index but not the segment table. A size of 0 is what tells FindSegment to search the
// table in order, so it must be cleared together with the pointer.
static void FreeSegmentIndex(GdfContext *context) {
    if (context->segmentIndexHandle == nullptr) return;
    GlobalUnlock(context->segmentIndexHandle);
    GlobalFree(context->segmentIndexHandle);
    context->segmentIndexHandle = nullptr;
    context->segmentIndex = nullptr;
    context->segmentIndexSize = 0;
}

// Adds an entry without looking for a duplicate; RecordSegment has ruled that out. Collisions move
// on to the next slot, wrapping at the end, and a free slot is always reached because the index is
// at most half full.
static void IndexEntry(GdfContext *context, int32_t entry) {
    const int32_t mask = context->segmentIndexSize - 1;
    uint32_t slot = IndexSlot(context->segments[entry].identifier, context->segmentIndexSize);
    while (context->segmentIndex[slot] != 0) slot = (slot + 1) & uint32_t(mask);
    // Slots hold the entry number plus 1, so that 0 can mean empty: entry 0 is stored as 1.
    context->segmentIndex[slot] = entry + 1;
}

// Adds the newest entry to the index, rebuilding it larger when it is half full.
static void IndexNewestSegment(GdfContext *context) {
    const int32_t count = context->segmentCount;
    // With 256 slots, 128 entries still fit. The 129th gives 258, which is more than 256, so the
    // index is rebuilt with 512 slots.
    if (context->segmentIndexSize != 0 && count * 2 <= context->segmentIndexSize) {
        IndexEntry(context, count - 1);
        return;
    }
    // Without an index the size starts from the smallest again and doubles until all entries fit,
    // so an index that could not be allocated is tried again with the next recorded segment.
    int32_t size = context->segmentIndexSize != 0 ? context->segmentIndexSize : kFirstIndexSize;
    while (size < kLargestIndexSize && size < count * 2) size *= 2;
    // The old index can go before the new one exists, because the rebuild takes its identifiers
    // from the segment table. If a step below fails, lookups fall back to the table search.
    FreeSegmentIndex(context);
    // The size limit is reached and the entries would fill more than half the slots, so the
    // picture goes on without an index.
    if (size < count * 2) return;
    // GHND gives zeroed memory, which makes every slot start out empty.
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
    // Slots depend on the index size, so all entries are placed anew, not only the newest.
    for (int32_t i = 0; i < count; ++i) IndexEntry(context, i);
}

// The entry number of a recorded identifier, or -1.
static int32_t FindSegment(GdfContext *context, const uint8_t *identifier) {
    // The table pointer is null before the first segment and after a failed lock; the index must
    // not be followed then, since its entries refer to the table.
    if (context->segments == nullptr) return -1;
    if (context->segmentIndexSize != 0) {
        const uint32_t mask = uint32_t(context->segmentIndexSize - 1);
        // Follows the same slot sequence as IndexEntry, so an empty slot proves that the
        // identifier was never placed. Slots hold entry + 1, hence an empty one gives -1 here.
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

// Notes where a segment's content starts so that CallSegment can go there later. The first segment
// with a given identifier counts; a repeated one returns 0 and leaves the recorded position alone.
int32_t RecordSegment(GdfContext *context) {
    const uint8_t *identifier = context->order;
    if (context->segments == nullptr) context->segmentCount = 0;  // a table that could not be locked
    if (FindSegment(context, identifier) >= 0) return 0;
    // The table is full, or not yet allocated, exactly when the count is a multiple of the step. A
    // failed growth leaves the count unchanged, so the next new segment tries again.
    if (context->segmentCount % kSegmentTableStep == 0) {
        const SIZE_T bytes = SIZE_T(context->segmentCount + kSegmentTableStep) * sizeof(SegmentEntry);
        HGLOBAL grown = nullptr;
        if (context->segmentTableHandle == nullptr) {
            grown = GlobalAlloc(GHND, bytes);
        } else {
            // The block is unlocked so that it can move while growing. The old pointer may then be
            // stale, so it is cleared until the block is locked again.
            GlobalUnlock(context->segmentTableHandle);
            context->segments = nullptr;
            grown = GlobalReAlloc(context->segmentTableHandle, bytes, GHND);
        }
        if (grown == nullptr) {
            // The table keeps its entries; this segment is not recorded.
            if (context->segmentTableHandle != nullptr) {
                // A failed GlobalReAlloc leaves the old block valid. Locking it again keeps the
                // segments recorded so far within reach of calls.
                context->segments = static_cast<SegmentEntry *>(GlobalLock(context->segmentTableHandle));
            }
            ReportStatus(context->setup, kStatusNoMemory);
            return kStatusNoMemory;
        }
        // The handle is stored before the lock is tried, so ReleaseInterpreter frees the block
        // even if it cannot be locked.
        context->segmentTableHandle = grown;
        context->segments = static_cast<SegmentEntry *>(GlobalLock(grown));
        if (context->segments == nullptr) {
            ReportStatus(context->setup, kStatusNoMemory);
            return kStatusNoMemory;
        }
    }
    SegmentEntry &entry = context->segments[context->segmentCount];
    std::memcpy(entry.identifier, identifier, sizeof entry.identifier);
    // The input stands just behind the begin segment order's data, ahead of its filler check. A
    // call resumes at this point, and the order loop makes that check again before reading the
    // segment's first order.
    entry.position = InputPosition(context);
    ++context->segmentCount;
    IndexNewestSegment(context);
    return 0;
}

// Moves the input to the start of the segment named in the order buffer and gives 0, or gives 1
// and leaves the input where it is when the identifier is unknown. The way back is kept by
// StartSegmentCall.
int32_t CallSegment(GdfContext *context) {
    const int32_t entry = FindSegment(context, context->order);
    if (entry < 0) return 1;
    DlSeekFile(context->input, context->segments[entry].position, 0);
    return 0;
}

// ---- attribute stack ----

// A value cut toward zero to a 16-bit integer, clamped, and 0 for a NaN.
static double TruncateTo16Bits(double value) {
    // This test has to come first: both comparisons below are false for a NaN, which would then
    // reach the integer cast.
    if (std::isnan(value)) return 0.0;
    // Clamping precedes the cast because converting a double outside the 16-bit range is
    // undefined. For example, 40000.0 gives 32767, 2.7 gives 2 and -2.7 gives -2.
    if (value <= -32768.0) return -32768.0;
    if (value >= 32767.0) return 32767.0;
    return double(int16_t(value));
}

// One direction of the attribute file: the writers for a save, the readers
// for a pop, with the same order and widths.
struct AttributeTransfer {
    GdfContext *context;
    // True for a pop, which fills the values from the file; false for a save, which writes them.
    bool reading;

    // The count is in bytes here; Shorts and Doubles count values, which take 2 and 8 bytes each
    // in the entry sizes below.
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

// One code of the attribute stack: the bytes its values take in the file,
// how they move between their fields and the file (the same steps for a save
// and a pop), and what a pop sends to the device again (null: nothing).
struct SavedAttribute {
    uint8_t code;
    // Must equal the bytes that transfer moves. RestoreAttribute checks it against the saved
    // record and uses it to find the start of the values.
    uint8_t size;
    // Runs unchanged in both directions, so fields that go through locals are loaded, moved and
    // stored back.
    void (*transfer)(const AttributeTransfer &file, GdfContext *c);
    void (*resend)(GdfContext *c);
};

// Lines and the borders of filled shapes share one width, so both device settings are sent
// together.
static void ResendLineWidth(GdfContext *c, double width) {
    DlSetLineWidth(Device(c), &width);
    DlSetBorderWidth(Device(c), &width);
}

// Every code that saves, and nothing else saves. The two mix codes cross
// over on purpose: the push-and-set form of the mix (0x4C) saves the
// background mix and re-sends nothing, the one of the background mix (0x4D)
// saves the foreground mix and re-sends it, which is what pictures rely on.
static constexpr SavedAttribute kSavedAttributes[] = {
    {kPushSetCharCell, 16,
     [](const AttributeTransfer &file, GdfContext *c) {
         // On a save the locals are only written out, and the assignments after the transfer put
         // the same values back. On a pop the loaded values are replaced by those from the file.
         double cell[2] = {c->charCellWidth, c->charHeight};
         file.Doubles(cell, 2);
         c->charCellWidth = cell[0];
         c->charHeight = cell[1];
     },
     [](GdfContext *c) { DlSetCharHeight(Device(c), c->charHeight); }},
    {kPushSetPatternSymbol, 6,
     [](const AttributeTransfer &file, GdfContext *c) {
         int16_t fill[3] = {c->fillStyle, c->fillPattern, c->fillIsColor};
         file.Shorts(fill, 3);
         c->fillStyle = fill[0];
         c->fillPattern = fill[1];
         c->fillIsColor = fill[2];
     },
     [](GdfContext *c) { ApplyFill(c); }},
    {kPushHeldWord, 4, [](const AttributeTransfer &file, GdfContext *c) { file.Bytes(c->heldWord, 4); }, nullptr},
    {kPushSetColor, 1, [](const AttributeTransfer &file, GdfContext *c) { file.Bytes(&c->color, 1); },
     [](GdfContext *c) { ApplyColor(c, c->color, 0); }},
    {kPushSetMix, 1, [](const AttributeTransfer &file, GdfContext *c) { file.Bytes(&c->backgroundMix, 1); },
     nullptr},
    {kPushSetBackgroundMix, 1, [](const AttributeTransfer &file, GdfContext *c) { file.Bytes(&c->mix, 1); },
     [](GdfContext *c) { DlSetMixMode(Device(c), c->mix); }},
    {kPushSetCharAlignment, 2,
     [](const AttributeTransfer &file, GdfContext *c) {
         uint8_t align[2] = {c->charAlignH, c->charAlignV};
         file.Bytes(align, 2);
         c->charAlignH = align[0];
         c->charAlignV = align[1];
     },
     [](GdfContext *c) {
         // The fields hold device codes already mapped by SetCharAlignment, so they are only
         // widened to 16 bits and must not go through its tables again.
         const int16_t codes[2] = {c->charAlignH, c->charAlignV};
         const uint8_t reserved[8] = {};
         DlSetTextAlignment(Device(c), codes, reserved);
     }},
    {kPushSetFractionalLineWidth, 8,
     [](const AttributeTransfer &file, GdfContext *c) { file.Doubles(&c->fractionalLineWidth, 1); },
     [](GdfContext *c) { ResendLineWidth(c, TruncateTo16Bits(c->fractionalLineWidth)); }},
    {kPushSetLineType, 5,
     [](const AttributeTransfer &file, GdfContext *c) {
         // The line type takes one signed byte in the file, so a negative value survives: -1 is
         // written as 255 and read back as -1. With the 4 bytes of drawLines this makes the
         // entry's size of 5.
         auto style = uint8_t(int8_t(c->lineType));
         int32_t drawLines = c->drawLines;
         file.Bytes(&style, 1);
         file.Bytes(&drawLines, 4);
         c->lineType = int8_t(style);
         c->drawLines = drawLines;
     },
     [](GdfContext *c) {
         DlSetLineStyle(Device(c), c->lineType);
         DlSetBorderStyle(Device(c), c->lineType);
     }},
    {kPushSetLineWidth, 2,
     [](const AttributeTransfer &file, GdfContext *c) {
         // The width takes 16 bits in the file, so it passes through a short in both directions.
         auto width = int16_t(c->lineWidth);
         file.Shorts(&width, 1);
         c->lineWidth = width;
     },
     [](GdfContext *c) { ResendLineWidth(c, double(c->lineWidth)); }},
    {kPushSetCurrentPosition, 16,
     [](const AttributeTransfer &file, GdfContext *c) {
         // A restored position needs no device call: drawing orders such as CharacterString read
         // it from the context.
         double position[2] = {c->currentPosition.x, c->currentPosition.y};
         file.Doubles(position, 2);
         c->currentPosition = {position[0], position[1]};
     },
     nullptr},
    {kPushSetArcParameters, 32, [](const AttributeTransfer &file, GdfContext *c) { file.Doubles(c->arcParams, 4); },
     nullptr},
    {kPushSetModelTransform, 72,
     [](const AttributeTransfer &file, GdfContext *c) { file.Doubles(&c->modelTransform[0][0], 9); }, nullptr},
    {kPushSetExtendedColor, 1, [](const AttributeTransfer &file, GdfContext *c) { file.Bytes(&c->extendedColor, 1); },
     [](GdfContext *c) { ApplyColor(c, c->extendedColor, 0); }},
    {kPushSetViewingWindow, 48,
     [](const AttributeTransfer &file, GdfContext *c) { file.Doubles(&c->auxTransform[0][0], 6); }, nullptr},
    {kPushSetMarkerSymbol, 1,
     [](const AttributeTransfer &file, GdfContext *c) {
         // As with the line type, one signed byte in the file keeps negative values.
         auto symbol = uint8_t(int8_t(c->markerSymbol));
         file.Bytes(&symbol, 1);
         c->markerSymbol = int8_t(symbol);
     },
     [](GdfContext *c) { DlSetMarkerSymbol(Device(c), c->markerSymbol); }},
    {kPushSetCharAngle, 8, [](const AttributeTransfer &file, GdfContext *c) { file.Doubles(&c->charAngle, 1); },
     [](GdfContext *c) { SendCharAngle(c); }},
    {kPushSetCharPair, 16, [](const AttributeTransfer &file, GdfContext *c) { file.Doubles(c->heldCharPair, 2); },
     nullptr},
    {kPushSetCharShear, 16,
     [](const AttributeTransfer &file, GdfContext *c) {
         // The pair is kept rather than the ratio sent to the device, because CharacterString
         // divides by the character height in force when the string is drawn.
         double shear[2] = {c->charShearX, c->charShearY};
         file.Doubles(shear, 2);
         c->charShearX = shear[0];
         c->charShearY = shear[1];
     },
     nullptr},
    {kPushSetMarkerCell, 16, [](const AttributeTransfer &file, GdfContext *c) { file.Doubles(c->markerCell, 2); },
     [](GdfContext *c) {
         // Only the second value of the cell sets the marker size, cut to a whole number as the
         // fractional line width is.
         const double size = TruncateTo16Bits(c->markerCell[1]);
         DlSetMarkerSize(Device(c), &size);
     }},
    {kPushSetCharSet, 1, [](const AttributeTransfer &file, GdfContext *c) { file.Bytes(&c->fontNumber, 1); },
     [](GdfContext *c) { DlSelectFont(Device(c), c->fontNumber); }},
    {kPushSetCharPrecision, 1,
     [](const AttributeTransfer &file, GdfContext *c) { file.Bytes(&c->charPrecision, 1); }, nullptr},
    {kPushSetCharDirection, 1,
     [](const AttributeTransfer &file, GdfContext *c) { file.Bytes(&c->charDirection, 1); }, nullptr},
};

// Every order asks whether its code saves: the answer is looked up by code.
struct SavedAttributeIndex {
    // With 256 elements, every uint8_t code is a valid index and needs no range check.
    uint8_t entryOf[256];  // entry number + 1; 0 for codes that save nothing
};

static constexpr SavedAttributeIndex MakeSavedAttributeIndex() {
    SavedAttributeIndex index{};
    uint8_t number = 0;
    // Counting before storing gives the first entry number 1, which leaves 0 for codes that are
    // not in the table.
    for (const SavedAttribute &entry : kSavedAttributes) index.entryOf[entry.code] = ++number;
    return index;
}

static constexpr SavedAttributeIndex kSavedAttributeIndex = MakeSavedAttributeIndex();

// The entry of a saving code; null for codes that save nothing.
static const SavedAttribute *SavedAttributeOf(uint8_t code) {
    const int number = kSavedAttributeIndex.entryOf[code];
    return number != 0 ? &kSavedAttributes[number - 1] : nullptr;
}

// Pushes the values a code saves, then a 2-byte record of code and size. The record comes last so
// that a pop, working back from the end, meets it first. Saving the current position, for example,
// takes 16 + 2 = 18 bytes. Codes that save nothing, and runs without an attribute file, change
// nothing.
void SaveAttribute(GdfContext *context, uint8_t code) {
    const SavedAttribute *entry = SavedAttributeOf(code);
    if (entry == nullptr || context->attrFile == nullptr) return;
    entry->transfer(AttributeTransfer{context, false}, context);
    const uint8_t record[2] = {code, entry->size};
    DlWriteRecord(context->attrFile, "CC", record, 1);
}

// Pops the newest entry: reads its record, goes back to its values, loads them through the same
// transfer as the save and re-sends what the device needs. If the record cannot be read or does
// not fit, the file returns to its old top and no attribute changes.
void RestoreAttribute(GdfContext *context) {
    DlFile file = context->attrFile;
    if (file == nullptr) return;
    // The top of the stack is the current position; at the start nothing is saved.
    const int32_t top = DlSeekFile(file, 0, 1);
    // Not even a record of 2 bytes fits below this position.
    if (top < 2) return;
    uint8_t record[2] = {0, 0};
    // Going back 2 bytes and reading 2 leaves the file at the old top again, which the seek to the
    // values relies on.
    if (DlSeekFile(file, -2, 1) == -1 || DlReadRecord(file, "CC", record, 1) != 1) {
        DlSeekFile(file, top, 0);
        return;
    }
    const uint8_t code = record[0];
    const int size = record[1];
    // Only an entry this conversion wrote is taken off.
    const SavedAttribute *entry = SavedAttributeOf(code);
    // The size must be the one the table gives for the code, and the file must hold that many
    // bytes plus the record; otherwise the seek would go before the start of the file.
    if (entry == nullptr || entry->size != size || top < size + 2) {
        DlSeekFile(file, top, 0);
        return;
    }
    DlSeekFile(file, -(size + 2), 1);
    entry->transfer(AttributeTransfer{context, true}, context);
    if (entry->resend != nullptr) entry->resend(context);
    // Reading the values moved the file to their end, so going back by their size makes their
    // start the new top. With a top of 18 and a size of 16, the file goes to 0, reads to 16 and
    // returns to 0. The next save overwrites the popped bytes.
    DlSeekFile(file, -size, 1);
}

// ---- picture start values ----

void SetPictureDefaults(GdfContext *context) {
    GdfContext *c = context;
    // These values only go into the context. SendInitialAttributes sends a part of them to the
    // device and therefore has to run afterwards.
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
    c->heldCharPair[0] = 0.0;
    c->heldCharPair[1] = 10.0;
    c->charDirection = 1;
    c->fontNumber = 1;
    // The same codes that SetCharAlignment chooses for alignment bytes beyond its tables: 1
    // horizontally and 4 vertically.
    c->charAlignH = 1;
    c->charAlignV = 4;
    c->charPrecision = 1;
    c->fractionalLineWidth = 1.0;
    c->lineType = 1;
    c->lineWidth = 1;
    c->markerCell[0] = 3.0;
    c->markerCell[1] = 3.0;
    c->markerSymbol = 3;
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) c->modelTransform[i][j] = i == j ? 1.0 : 0.0;
    }
    // The model transform must already be the identity here, since its leading elements become the
    // start values of auxTransform.
    std::memcpy(c->auxTransform, c->modelTransform, sizeof c->auxTransform);
    c->unitScale = 20.0;
    // Scales of 1 leave a model transform as it is; SetPictureUnits replaces them when both of its
    // factors are above zero.
    c->scaleX = 1.0;
    c->scaleY = 1.0;
    // The window has to be filled in before this function runs. This is a copy, so a later change
    // of the window by SetPictureUnits does not reach it.
    std::memcpy(c->viewingWindow, c->window, sizeof c->viewingWindow);
}

void SendInitialAttributes(GdfContext *context) {
    ApplyColor(context, context->color, 0);
    DlSetBackgroundMode(Device(context), context->mix);
    ApplyFill(context);
}

// Frees the open image, the index and the segment table. Cleared handles make a second call pass
// over the index and the table. The attribute file is not closed here.
void ReleaseInterpreter(GdfContext *context) {
    ReleaseImage(context);
    FreeSegmentIndex(context);
    if (context->segmentTableHandle != nullptr) {
        // RecordSegment clears the pointer whenever it unlocks the block, so a null pointer means
        // there is no lock to undo.
        if (context->segments != nullptr) GlobalUnlock(context->segmentTableHandle);
        GlobalFree(context->segmentTableHandle);
        context->segmentTableHandle = nullptr;
        context->segments = nullptr;
        context->segmentCount = 0;
    }
}

}  // namespace zared
