// Order stream and prologue: the picture header, the attribute section of the
// prologue, the framing of drawing orders and the one-byte filler rule.
#include <algorithm>
#include <cstring>

#include "gdf/gdf.h"
#include "run/status.h"

namespace zared {

using order::kAttributeSection;
using order::kEndEntryType;
using order::kPictureUnitsType;
static constexpr uint8_t kHeaderCode = order::kPictureHeader;
static constexpr uint8_t kSectionCode = order::kPrologueEntry;

bool ReadOrderData(GdfContext *context, int count) {
    int32_t got = 0;
    if (count >= kOrderBufferSize) count = -1;  // a length byte never says more; nothing is read
    if (count > 0) {
        got = DlReadBytes(context->input, context->order, count);
        if (got < 0) got = 0;
        if (got > count) got = count;
    }
    // Bytes past the data read as 0, never as the rest of an earlier order.
    // Only bytes that an earlier order or entry filled need clearing.
    if (context->orderFilled > got) std::memset(context->order + got, 0, size_t(context->orderFilled - got));
    context->orderFilled = got;
    return got == count;
}

// Segment calls may read the input again this many times over (and at least
// the floor below), far more than any plausible picture's calls need.
static constexpr int64_t kRereadFactor = 16;
static constexpr int64_t kRereadFloor = int64_t(256) * 1024 * 1024;

bool RereadAllowed(const GdfContext *context) {
    const int64_t size = context->setup != nullptr ? context->setup->fileSize : 0;
    return context->rereadBytes < std::max<int64_t>(kRereadFactor * size, kRereadFloor);
}

void ChargeReread(GdfContext *context, int64_t bytes) {
    if (bytes > 0) context->rereadBytes += bytes;
}

int32_t ReadPictureHeader(GdfContext *context) {
    uint8_t start[2];
    if (DlReadBytes(context->input, start, 2) != 2) {
        ReportStatus(context->setup, kStatusShortData);
        return 0;
    }
    if (start[0] != kHeaderCode) {
        ReportStatus(context->setup, kStatusNotGdf);
        return 0;
    }
    if (!ReadOrderData(context, start[1])) {
        ReportStatus(context->setup, kStatusShortData);
        return 0;
    }
    if (context->order[1] == 2) {
        context->decodePoints = DecodeInt16Points;
        context->decodeValues = DecodeInt16Values;
        context->coordSize = 2;
    } else {
        context->decodePoints = DecodeFloatPoints;
        context->decodeValues = DecodeFloatValues;
        context->coordSize = 4;
    }
    // A header too short for its window reads zeros for the missing bytes.
    double values[4];  // file order x0, x1, y0, y1
    context->decodeValues(4, context->order + 2, values);
    context->window[0] = values[0];
    context->window[1] = values[2];
    context->window[2] = values[1];
    context->window[3] = values[3];
    return 1;
}

int32_t CheckPrologueEntry(GdfContext *context, int type, [[maybe_unused]] int length, const uint8_t *entryData) {
    if (type == kPictureUnitsType) {
        SetPictureUnits(context, entryData);
        return 0;
    }
    if (order::IsAcceptedAttributeType(type)) return 0;
    ReportStatus(context->setup, kStatusNotGdf);
    return kStatusNotGdf;
}

// Reads one prologue entry into `order`: code and n first, then the n bytes
// from byte 0. Entries of 0 or 1 bytes keep n in byte 1, where the type goes.
static bool ReadPrologueEntry(GdfContext *context, int *n) {
    uint8_t *order = context->order;
    context->orderFilled = kOrderBufferSize;  // until the entry's bytes are read
    if (DlReadBytes(context->input, order, 2) != 2) return false;
    *n = order[1];
    if (*n >= 2) return ReadOrderData(context, *n);
    if (*n == 1 && DlReadBytes(context->input, order, 1) != 1) return false;
    std::memset(order + 2, 0, size_t(kOrderBufferSize - 2));
    context->orderFilled = 2;
    return true;
}

int32_t ReadPrologue(GdfContext *context) {
    uint8_t test[3];
    if (DlReadBytes(context->input, test, 3) != 3 || DlSeekFile(context->input, -3, 1) == -1) {
        ReportStatus(context->setup, kStatusShortData);
        return kStatusShortData;
    }
    SetPictureDefaults(context);
    if (test[0] != kSectionCode || test[1] != 2 || test[2] != kAttributeSection) return 0;

    for (;;) {
        int n = 0;
        if (!ReadPrologueEntry(context, &n)) {
            ReportStatus(context->setup, kStatusShortData);
            return kStatusShortData;
        }
        if (n == 2) {
            if (context->order[1] == kEndEntryType) return 0;
            continue;  // a marker entry; no filler follows it
        }
        const int type = order::AttributeEntryType(context->order[1]);
        if (CheckPrologueEntry(context, type, n, context->order + 2) == kStatusNotGdf) {
            // The rest of the prologue is read as orders.
            return 0;
        }
        if (SkipFillByte(context) != 0) return kStoppedAfterReport;
    }
}

bool ReadOrderHeader(GdfContext *context, uint8_t *code, int *length) {
    uint8_t byte = 0;
    if (DlReadBytes(context->input, &byte, 1) != 1) return false;
    *code = byte;
    const order::Frame frame = order::FrameOf(byte);
    if (frame == order::Frame::CodeOnly) {
        *length = 0;
    } else if (frame == order::Frame::OneDataByte) {
        *length = 1;
    } else {
        uint8_t lengthByte = 0;
        if (DlReadBytes(context->input, &lengthByte, 1) != 1) {
            ReportStatus(context->setup, kStatusShortData);
            return false;
        }
        *length = lengthByte;
    }
    return true;
}

int32_t SkipFillByte(GdfContext *context) {
    uint8_t byte = 0;
    if (DlReadBytes(context->input, &byte, 1) != 1) return 0;
    if (order::IsFiller(byte)) return 0;
    if (DlSeekFile(context->input, -1, 1) == -1) {
        ReportStatus(context->setup, kStatusShortData);
        return kStatusShortData;
    }
    return 0;
}

}  // namespace zared
