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

// Finds the format from the next begin image at given position in the input.
int32_t LookAheadForFormat(GdfContext *context) {
    for (;;) {
        uint8_t code = 0;
        int length = 0;
        if (!ReadOrderHeader(context, &code, &length)) {
            context->imageFormat = 1;
            return kStatusOk;
        }
        if (code != zared::order::kBeginImageAtGiven) {
            if (!SkipInput(context->input, length)) return kStatusShortData;
            continue;
        }
        if (!ReadOrderData(context, length)) return kStatusShortData;
        double size[2] = {};
        DecodeInt16Values(2, context->order + 2 * context->coordSize + 2, size);
        const bool sameSize = size[0] == context->imageWidth && size[1] == context->imageHeight;
        context->imageFormat = sameSize ? 2 : 1;
        return kStatusOk;
    }
}

void WriteBilevelRow(GdfContext *context, uint8_t *row, const uint8_t *data, int length) {
    std::memcpy(row, data, size_t(std::min(length, context->imageStride)));
}

void MergeColorRow(GdfContext *context, uint8_t *row, const uint8_t *data, int length) {
    const int plane = context->planeCount - 1;
    for (int x = 0; x < context->imageWidth; ++x) {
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

    // Later rasters fill the buffer made for the first; one beyond the last
    // plane of a four-bit image sets nothing.
    context->rowsReceived = 0;
    if (context->planeCount < kMaxPlanes)
        ++context->planeCount;
    else if (context->imageFormat == 2)
        context->rowsReceived = context->imageHeight;
}

void ImageData(GdfContext *context, const uint8_t *data, int length) {
    if (context->planeCount == 0 || context->imageBuffer == nullptr) return;
    if (context->rowsReceived >= context->imageHeight) return;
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
    // Once the re-reading allowance is spent, no further raster is looked for.
    if (!RereadAllowed(context)) {
        context->imageFormat = 1;
        return kStatusOk;
    }
    const int32_t start = DlSeekFile(context->input, 0, 1);
    if (start < 0) {
        ReportStatus(context->setup, kStatusShortData);
        return kStatusShortData;
    }
    int32_t status = LookAheadForFormat(context);
    ChargeReread(context, int64_t(DlSeekFile(context->input, 0, 1)) - start);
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
    context->planeCount = 0;
}

}  // namespace zared
