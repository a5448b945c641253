// Images: bilevel rasters collected row by row, three rasters of one size
// drawn with the OR mix merged into one four-bit image, sent in bands when
// large.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "gdf/gdf.h"
#include "run/status.h"
#include "zcommon/image_rows.h"

namespace zared {

namespace {

constexpr int32_t kLargestRowBlock = 32760;  // bytes of rows in one DlImageRows call
constexpr int32_t kBandBlockSize = 32767;
constexpr int kMaxPlanes = 3;

// Format 1: 0 white, 1 black.
constexpr uint8_t kBilevelPalette[2][3] = {{0xFF, 0xFF, 0xFF}, {0x00, 0x00, 0x00}};

// Format 2: 4 × red + 2 × green + blue; entries 8 to 15 black.
constexpr uint8_t kColorPalette[16][3] = {
    {0x00, 0x00, 0x00}, {0x00, 0x00, 0xFF}, {0x00, 0xFF, 0x00}, {0x00, 0xFF, 0xFF},
    {0xFF, 0x00, 0x00}, {0xFF, 0x00, 0xFF}, {0xFF, 0xFF, 0x00}, {0xFF, 0xFF, 0xFF},
    {0x00, 0x00, 0x00}, {0x00, 0x00, 0x00}, {0x00, 0x00, 0x00}, {0x00, 0x00, 0x00},
    {0x00, 0x00, 0x00}, {0x00, 0x00, 0x00}, {0x00, 0x00, 0x00}, {0x00, 0x00, 0x00},
};

// The bits a raster sets in a format 2 byte: even pixel in the high half.
constexpr uint8_t kPlaneMaskEven[kMaxPlanes] = {0x40, 0x20, 0x10};  // red, green, blue
constexpr uint8_t kPlaneMaskOdd[kMaxPlanes] = {0x04, 0x02, 0x01};

DrawingDevice DeviceOf(const GdfContext *context) { return context->setup->device; }

int16_t DepthOf(const GdfContext *context) { return context->imageFormat == 2 ? int16_t(-4) : int16_t(-1); }

int32_t StrideOf(int32_t width, uint16_t format) { return zcommon::ImageRowBytes(width, format == 2 ? 4 : 1); }

void FreeImageBuffer(GdfContext *context) {
    if (context->imageBuffer != nullptr) GlobalFree(context->imageBuffer);
    context->imageBuffer = nullptr;
}

// Reads and drops `count` bytes of the input; false when they are not all there.
bool SkipInput(DlFile input, int count) {
    uint8_t scratch[kOrderBufferSize];
    return count <= 0 || DlReadBytes(input, scratch, count) == count;
}

// What a look-ahead found: a begin image at given position (of a size), or
// none before the input ended (with or without a report of data cut short in
// an order's header), or an order whose data runs past the input's end.
constexpr int32_t kLookAheadFound = 0;
constexpr int32_t kLookAheadNone = 1;
constexpr int32_t kLookAheadNoneReported = 2;
constexpr int32_t kLookAheadShort = 3;
constexpr int32_t kLookAheadTableStep = 64;

// The last earlier scan that began at or before `position`, or -1.
int32_t ScanBefore(const GdfContext *context, int32_t position) {
    int32_t low = 0, high = context->lookAheadCount;  // first scan with from > position
    while (low < high) {
        const int32_t middle = low + (high - low) / 2;
        if (context->lookAheads[middle].from <= position)
            low = middle + 1;
        else
            high = middle;
    }
    return low - 1;
}

// Keeps a scan for later look-aheads; without memory for it, it is only not kept.
void KeepScan(GdfContext *context, const LookAheadScan &scan) {
    if (context->lookAheadCount == context->lookAheadCapacity) {
        const int32_t capacity = context->lookAheadCapacity + kLookAheadTableStep;
        const SIZE_T bytes = SIZE_T(capacity) * sizeof(LookAheadScan);
        if (context->lookAheadHandle != nullptr) GlobalUnlock(context->lookAheadHandle);
        HGLOBAL grown = context->lookAheadHandle == nullptr ? GlobalAlloc(GHND, bytes)
                                                            : GlobalReAlloc(context->lookAheadHandle, bytes, GHND);
        if (grown != nullptr) {
            context->lookAheadHandle = grown;
            context->lookAheadCapacity = capacity;
        }
        context->lookAheads =
            context->lookAheadHandle != nullptr ? static_cast<LookAheadScan *>(GlobalLock(context->lookAheadHandle))
                                                : nullptr;
        if (context->lookAheads == nullptr) context->lookAheadCount = 0;
        if (grown == nullptr || context->lookAheads == nullptr) return;
    }
    const int32_t at = ScanBefore(context, scan.from) + 1;
    LookAheadScan *table = context->lookAheads;
    std::memmove(table + at + 1, table + at, size_t(context->lookAheadCount - at) * sizeof(LookAheadScan));
    table[at] = scan;
    ++context->lookAheadCount;
}

void FreeLookAheads(GdfContext *context) {
    if (context->lookAheadHandle != nullptr) {
        if (context->lookAheads != nullptr) GlobalUnlock(context->lookAheadHandle);
        GlobalFree(context->lookAheadHandle);
    }
    context->lookAheadHandle = nullptr;
    context->lookAheads = nullptr;
    context->lookAheadCount = 0;
    context->lookAheadCapacity = 0;
}

// Reads orders from `start` up to the next begin image at given position.
// Where it reaches a stretch an earlier scan read, order boundaries are
// those that scan met, so its finding holds from there too: every byte is
// scanned once however many images look ahead.
LookAheadScan ScanForImage(GdfContext *context, int32_t start) {
    LookAheadScan scan{start, start, kLookAheadNone, 0, 0};
    int32_t next = ScanBefore(context, start) + 1;
    for (;;) {
        const int32_t position = DlSeekFile(context->input, 0, 1);
        scan.to = position;
        while (next < context->lookAheadCount && context->lookAheads[next].to < position) ++next;
        if (next < context->lookAheadCount && context->lookAheads[next].from <= position) {
            const LookAheadScan &earlier = context->lookAheads[next];
            scan.to = earlier.to;
            scan.outcome = earlier.outcome;
            scan.width = earlier.width;
            scan.height = earlier.height;
            return scan;
        }
        uint8_t code = 0;
        int length = 0;
        if (!ReadOrderHeader(context, &code, &length)) {
            // A code read without its length byte was reported as data cut short.
            const bool reported = DlSeekFile(context->input, 0, 1) != position;
            scan.outcome = reported ? kLookAheadNoneReported : kLookAheadNone;
            return scan;
        }
        if (code != zared::order::kBeginImageAtGiven) {
            if (!SkipInput(context->input, length)) {
                scan.outcome = kLookAheadShort;
                return scan;
            }
            continue;
        }
        if (!ReadOrderData(context, length)) {
            scan.outcome = kLookAheadShort;
            return scan;
        }
        double size[2] = {};
        DecodeInt16Values(2, context->order + 2 * context->coordSize + 2, size);
        scan.outcome = kLookAheadFound;
        scan.width = int16_t(size[0]);
        scan.height = int16_t(size[1]);
        return scan;
    }
}

// Finds the format from the next begin image at given position in the input.
int32_t LookAheadForFormat(GdfContext *context, int32_t start) {
    const int32_t before = ScanBefore(context, start);
    LookAheadScan scan{};
    if (before >= 0 && start <= context->lookAheads[before].to) {
        scan = context->lookAheads[before];
        if (scan.outcome == kLookAheadNoneReported) ReportStatus(context->setup, kStatusShortData);
    } else {
        scan = ScanForImage(context, start);
        KeepScan(context, scan);
    }
    switch (scan.outcome) {
    case kLookAheadFound:
        context->imageFormat = scan.width == context->imageWidth && scan.height == context->imageHeight ? 2 : 1;
        return kStatusOk;
    case kLookAheadShort: return kStatusShortData;
    default: context->imageFormat = 1; return kStatusOk;
    }
}

// The first raster copies its row as it comes, up to the stride. A later
// raster writes its bits within its own width and the first's, whichever is
// smaller; the bits beyond them, the row padding included, stay as they were.
void WriteBilevelRow(GdfContext *context, uint8_t *row, const uint8_t *data, int length) {
    if (context->planeCount == 1) {
        std::memcpy(row, data, size_t(std::min(length, context->imageStride)));
        return;
    }
    const int width = std::min(context->rasterWidth, context->imageWidth);
    const int whole = std::min(length, width / 8);
    std::memcpy(row, data, size_t(whole));
    if (width % 8 != 0 && whole == width / 8 && whole < length) {
        const auto mask = uint8_t(0xFF00 >> (width % 8));
        row[whole] = uint8_t((row[whole] & ~mask) | (data[whole] & mask));
    }
}

void MergeColorRow(GdfContext *context, uint8_t *row, const uint8_t *data, int length) {
    const int plane = context->planeCount - 1;
    const int width = std::min(context->imageWidth, context->rasterWidth);
    for (int x = 0; x < width; ++x) {
        const int byte = x / 8;
        if (byte >= length) break;  // bits beyond the data are 0
        if ((data[byte] & (0x80 >> (x % 8))) == 0) continue;
        row[x / 2] |= (x % 2 == 0) ? kPlaneMaskEven[plane] : kPlaneMaskOdd[plane];
    }
}

void SendRows(GdfContext *context, const uint8_t *buffer, uint8_t *bandBlock) {
    const int16_t depth = DepthOf(context);
    const int32_t height = context->imageHeight;
    if (context->imageSize <= kLargestRowBlock) {
        const int32_t size[2] = {context->imageWidth, height};
        DlImageRows(DeviceOf(context), context->imageRect, size, depth, 1, buffer);
        return;
    }
    const double x0 = context->imageRect[0], y0 = context->imageRect[1];
    const double x1 = context->imageRect[2], y1 = context->imageRect[3];
    const double dy = std::fabs(y1 - y0);
    double top = y0;
    for (int32_t row = 0; row < height;) {
        const int32_t next = row + context->bandRows;
        const double bottom = height > next ? y0 - (double(next) / double(height)) * dy : y1;
        const int32_t rows = std::min(height - row, context->bandRows);
        std::memcpy(bandBlock, buffer + size_t(row) * size_t(context->imageStride),
                    size_t(rows) * size_t(context->imageStride));
        const double band[4] = {x0, top, x1, bottom};
        const int32_t size[2] = {context->imageWidth, rows};
        DlImageRows(DeviceOf(context), band, size, depth, 1, bandBlock);
        row += rows;
        top = bottom;
    }
}

}  // namespace

void BeginImage(GdfContext *context, uint8_t code, const uint8_t *data, int length) {
    DlPoint position = context->currentPosition;
    int sizeAt = 2;
    if (code == zared::order::kBeginImageAtGiven) {
        context->decodePoints(1, data, &position);
        TransformPoints(context, 1, &position);
        sizeAt = 2 * context->coordSize + 2;
    }
    double size[2] = {};
    DecodeInt16Values(2, data + sizeAt, size);
    // An empty or negative size gives no raster at all.
    if (size[0] <= 0 || size[1] <= 0) return;

    const int heightEnd = sizeAt + 4;
    if (length > heightEnd) {
        DlPoint corner{};
        context->decodePoints(1, data + heightEnd, &corner);  // used as decoded
        const double rect[4] = {position.x, position.y, corner.x, corner.y};
        std::memcpy(context->imageRect, rect, sizeof rect);
    } else {
        const double *window = context->window;
        const double rect[4] = {window[0], window[3], window[2], window[1]};
        std::memcpy(context->imageRect, rect, sizeof rect);
    }

    if (context->planeCount == 0) {
        context->imageWidth = int16_t(size[0]);
        context->imageHeight = int16_t(size[1]);
        if (ChooseImageFormat(context) != kStatusOk) return;
        context->imageStride = StrideOf(context->imageWidth, context->imageFormat);
        context->imageSize = context->imageStride * context->imageHeight;
        context->imageBuffer = GlobalAlloc(GHND, SIZE_T(context->imageSize));
        if (context->imageBuffer == nullptr) {
            ReportStatus(context->setup, kStatusNoMemory);
            return;
        }
        context->bandRows = BandRowCount(context);
        if (context->imageFormat == 2)
            SendPalette(context, 0, 16, &kColorPalette[0][0]);
        else
            SendPalette(context, 0, 2, &kBilevelPalette[0][0]);
    }

    // Later rasters fill the buffer made for the first, each within its own
    // size; one beyond the last plane of a four-bit image sets nothing.
    context->rasterWidth = int16_t(size[0]);
    context->rasterHeight = int16_t(size[1]);
    context->rowsReceived = 0;
    if (context->planeCount < kMaxPlanes)
        ++context->planeCount;
    else if (context->imageFormat == 2)
        context->rowsReceived = context->imageHeight;
}

void ImageData(GdfContext *context, const uint8_t *data, int length) {
    if (context->planeCount == 0 || context->imageBuffer == nullptr) return;
    if (context->rowsReceived >= std::min(context->imageHeight, context->rasterHeight)) return;
    auto *buffer = static_cast<uint8_t *>(GlobalLock(context->imageBuffer));
    if (buffer == nullptr) return;
    uint8_t *row = buffer + size_t(context->rowsReceived) * size_t(context->imageStride);
    const int dataLength = std::max(0, length);
    if (context->imageFormat == 2)
        MergeColorRow(context, row, data, dataLength);
    else
        WriteBilevelRow(context, row, data, dataLength);
    GlobalUnlock(context->imageBuffer);
    ++context->rowsReceived;
}

void EndImage(GdfContext *context) {
    if (context->planeCount == 0) return;
    if (context->imageFormat == 2 && context->planeCount != kMaxPlanes) return;

    HGLOBAL bandHandle = GlobalAlloc(GHND, kBandBlockSize);
    if (bandHandle == nullptr) {
        ReportStatus(context->setup, kStatusNoMemory);
    } else {
        const int32_t size[2] = {context->imageWidth, context->imageHeight};
        DlBeginImage(DeviceOf(context), context->imageRect, size, DepthOf(context), 0, 1, 3, 0);
        auto *buffer = static_cast<const uint8_t *>(GlobalLock(context->imageBuffer));
        auto *bandBlock = static_cast<uint8_t *>(GlobalLock(bandHandle));
        if (buffer != nullptr && bandBlock != nullptr) SendRows(context, buffer, bandBlock);
        if (bandBlock != nullptr) GlobalUnlock(bandHandle);
        if (buffer != nullptr) GlobalUnlock(context->imageBuffer);
        GlobalFree(bandHandle);
    }

    FreeImageBuffer(context);
    DlEndImage(DeviceOf(context));
    context->planeCount = 0;
}

int32_t ChooseImageFormat(GdfContext *context) {
    if (context->mixIsOr == 0) {
        context->imageFormat = 1;
        return kStatusOk;
    }
    const int32_t start = DlSeekFile(context->input, 0, 1);
    if (start < 0) {
        ReportStatus(context->setup, kStatusShortData);
        return kStatusShortData;
    }
    int32_t status = LookAheadForFormat(context, start);
    // The input goes back to where it was, whatever the look-ahead found.
    if (DlSeekFile(context->input, start, 0) < 0) status = kStatusShortData;
    if (status != kStatusOk) ReportStatus(context->setup, status);
    return status;
}

int32_t BandRowCount(GdfContext *context) {
    const int32_t height = context->imageHeight;
    if (height <= 0 || context->imageStride <= 0) return std::max(height, 1);
    const int32_t rowsPerBlock = kLargestRowBlock / context->imageStride;
    const int32_t bands = (height + rowsPerBlock - 1) / rowsPerBlock;
    return (height + bands - 1) / bands;
}

void ReleaseImage(GdfContext *context) {
    FreeImageBuffer(context);
    FreeLookAheads(context);
    context->planeCount = 0;
}

}  // namespace zared
