// Character attributes and strings, and the EBCDIC translation.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "gdf/gdf.h"
#include "setup/SetupBlock.h"
#include "zcommon/ebcdic.h"

namespace zared {

void TranslateEbcdic(char *text) {
    for (; *text != 0; ++text) *text = char(zcommon::kEbcdicToAnsi[uint8_t(*text)]);
}

namespace {

// Share of the cell height that the device's character height covers.
constexpr double kCellHeightFactor = 0.727;

DrawingDevice DeviceOf(const GdfContext *context) { return context->setup->device; }

// Horizontal code for alignment bytes 0 to 4 (5 and above give 1) and
// vertical code for bytes 0 to 6 (7 and above give 4).
constexpr int16_t kHorizontalAlignment[5] = {0, 0, 1, 2, 3};
constexpr int16_t kVerticalAlignment[7] = {0, 0, 1, 2, 3, 4, 5};

}  // namespace

void SetCharCell(GdfContext *context, const uint8_t *data) {
    DlPoint cell{};
    context->decodePoints(1, data, &cell);
    context->charCellWidth = cell.x;
    context->charHeight = cell.y * kCellHeightFactor;
    context->charCellChanged = 1;
    DlSetCharHeight(DeviceOf(context), context->charHeight);
}

void SetCharAngle(GdfContext *context, const uint8_t *data) {
    DlPoint direction{};
    context->decodePoints(1, data, &direction);
    // A zero direction (either zero's sign) means the default angle 0.
    const bool zero = direction.x == 0.0 && direction.y == 0.0;
    context->charAngle = zero ? 0.0 : std::atan2(direction.y, direction.x);
    SendCharAngle(context);
}

void SendCharAngle(GdfContext *context) {
    const double sn = std::sin(context->charAngle);
    const double cs = std::cos(context->charAngle);
    const double vectors[4] = {-10.0 * sn, 10.0 * cs, 10.0 * cs, 10.0 * sn};  // up, then baseline
    DlSetCharAngle(DeviceOf(context), vectors);
}

void SetCharShear(GdfContext *context, const uint8_t *data) {
    DlPoint shear{};
    context->decodePoints(1, data + 2, &shear);
    if (data[0] != 0) {
        DlSetCharShear(DeviceOf(context), 0.0);
        context->charShearX = 0.0;
        context->charShearY = 0.0;
        return;
    }
    // Sent as a ratio with the next string, against the height in force then.
    context->charShearX = shear.x;
    context->charShearY = shear.y;
}

void SetCharAlignment(GdfContext *context, const uint8_t *data) {
    const int16_t codes[2] = {data[0] < 5 ? kHorizontalAlignment[data[0]] : int16_t(1),
                              data[1] < 7 ? kVerticalAlignment[data[1]] : int16_t(4)};
    const uint8_t reserved[8] = {};
    DlSetTextAlignment(DeviceOf(context), codes, reserved);
    context->charAlignH = uint8_t(codes[0]);
    context->charAlignV = uint8_t(codes[1]);
}

void SetCharSet(GdfContext *context, const uint8_t *data) {
    const int32_t identifier = data[0];
    const int32_t declared = std::min(context->symbolSetCount, kMaxSymbolSets);
    int font = 1;
    for (int i = 0; i < declared; ++i)
        if (context->symbolSets[i].identifier == identifier) font = i + 1;  // the last match wins
    DlSelectFont(DeviceOf(context), int16_t(font));
    context->fontNumber = uint8_t(font);
}

void CharacterString(GdfContext *context, uint8_t code, uint8_t *data, int length) {
    ApplyColor(context, context->colorIndex, 0);

    DlPoint position = context->currentPosition;
    int textStart = 0;
    if (code == zared::order::kCharStringAtGiven) {
        context->decodePoints(1, data, &position);
        TransformPoints(context, 1, &position);
        textStart = 2 * context->coordSize;
    }

    // The text ends after the order's last data byte; the order buffer has
    // room for that terminator (its data is at most 255 bytes).
    const int dataLength = std::clamp(length, 0, kOrderBufferSize - 1);
    const int textLength = std::max(0, dataLength - textStart);
    char *text = reinterpret_cast<char *>(data + textStart);
    text[textLength] = 0;
    TranslateEbcdic(text);

    if (context->charShearX != 0.0 && context->charHeight != 0.0)
        DlSetCharShear(DeviceOf(context), context->charShearX / context->charHeight);

    if (context->charCellChanged) {
        context->charCellChanged = 0;
        const double extent[2] = {double(std::strlen(text)) * context->charCellWidth, context->charHeight};
        DlTextFitted(DeviceOf(context), extent, &position, 1, text);
    } else {
        DlText(DeviceOf(context), &position, 1, text);
    }
}

}  // namespace zared
