// Character attributes and strings, and the EBCDIC translation.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "gdf/gdf.h"
#include "setup/SetupBlock.h"

namespace zared {

// EBCDIC byte (row: high digit, column: low digit) to Windows code page 1252.
const uint8_t kEbcdicToAnsi[256] = {
    0x20, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20,  // 0_
    0x20, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20,  // 1_
    0x20, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20,  // 2_
    0x20, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20,  // 3_
    0x20, 0x20, 0xE2, 0xE4, 0xE0, 0xE1, 0xE3, 0xE5, 0xE7, 0xF1, 0x5B, 0x2E, 0x3C, 0x28, 0x2B, 0x21,  // 4_
    0x26, 0xE9, 0xEA, 0xEB, 0xE8, 0xED, 0xEE, 0xEF, 0xEC, 0xE9, 0x5D, 0x24, 0x2A, 0x29, 0x3B, 0x5E,  // 5_
    0x2D, 0x2F, 0xC2, 0xC4, 0xC0, 0xC1, 0xC3, 0xC5, 0xC7, 0xD1, 0x92, 0x2C, 0x25, 0x5F, 0x3E, 0x3F,  // 6_
    0xF8, 0xC9, 0xCA, 0xCB, 0xC8, 0xCD, 0xCE, 0xCF, 0xCC, 0x60, 0x3A, 0x23, 0x40, 0x27, 0x3D, 0x22,  // 7_
    0xD8, 0x61, 0x62, 0x63, 0x64, 0x65, 0x66, 0x67, 0x68, 0x69, 0x47, 0xBB, 0xF0, 0xFD, 0xFE, 0x20,  // 8_
    0xB0, 0x6A, 0x6B, 0x6C, 0x6D, 0x6E, 0x6F, 0x70, 0x71, 0x72, 0xA0, 0xB0, 0xE6, 0xB8, 0xC6, 0xA4,  // 9_
    0xB5, 0x7E, 0x73, 0x74, 0x75, 0x76, 0x77, 0x78, 0x79, 0x7A, 0xA1, 0xBF, 0xD0, 0xDD, 0xDE, 0xAE,  // A_
    0xA2, 0xA3, 0xA5, 0xB7, 0xA9, 0xA7, 0xB6, 0xBC, 0xBD, 0xBE, 0xAC, 0x7C, 0xAF, 0xA8, 0xB4, 0x0C,  // B_
    0x7B, 0x41, 0x42, 0x43, 0x44, 0x45, 0x46, 0x47, 0x48, 0x49, 0x07, 0xF4, 0xF6, 0xF2, 0xF3, 0xF5,  // C_
    0x7D, 0x4A, 0x4B, 0x4C, 0x4D, 0x4E, 0x4F, 0x50, 0x51, 0x52, 0xB9, 0xFB, 0xFC, 0xF9, 0xFA, 0xFF,  // D_
    0x5C, 0xF7, 0x53, 0x54, 0x55, 0x56, 0x57, 0x58, 0x59, 0x5A, 0xB2, 0xD4, 0xD6, 0xD2, 0xD3, 0xD5,  // E_
    0x30, 0x31, 0x32, 0x33, 0x34, 0x35, 0x36, 0x37, 0x38, 0x39, 0xB3, 0xDB, 0xDC, 0xD9, 0xDA, 0x20,  // F_
};

void TranslateEbcdic(char *text) {
    for (; *text != 0; ++text) *text = char(kEbcdicToAnsi[uint8_t(*text)]);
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
