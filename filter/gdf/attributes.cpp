// Colour, mix, line, pattern and area attributes, the base palette and the
// sending of palettes.
#include "gdf/gdf.h"
#include "run/status.h"
#include "zcommon/base_palette.h"

namespace zared {

// Turns colour, mix, line, marker, pattern and area orders into device calls, and keeps the
// resulting state in the context for later orders. Colour setters reduce their bytes to an index
// and hand it to ApplyColor; SetPatternSymbol stores a style and pattern and hands over to
// ApplyFill. The two share fillIsColor: while it is set, the fill shows a palette entry and
// ApplyColor leaves the fill colour alone. Area orders switch edges and restore the current colour
// when an area ends. SendPalette loads the device's colour entries.
static DrawingDevice Device(GdfContext *context) { return context->setup->device; }

// The setter is passed as a pointer so that every colour target builds its DlColor the same way:
// index filled in, all else zero.
static void SendColor(void(ZARED_CALL *send)(DrawingDevice, const DlColor *), DrawingDevice device, int index) {
    DlColor color{};
    color.index = int16_t(index);
    send(device, &color);
}

// ---- colour ----

void ApplyColor(GdfContext *context, uint8_t index, int keepFill) {
    DrawingDevice device = Device(context);
    const uint8_t fillIndex = keepFill != 0 ? context->fillColorIndex : index;
    // A pending area or a palette-coloured fill keeps its fill colour; line, marker, text and
    // border colours change regardless.
    if (context->areaPending == 0 && context->fillIsColor == 0) {
        SendColor(DlSetFillColor, device, fillIndex);
        context->fillColorIndex = index;
    }
    context->colorIndex = index;
    SendColor(DlSetLineColor, device, index);
    SendColor(DlSetMarkerColor, device, index);
    SendColor(DlSetTextColor, device, index);
    SendColor(DlSetBorderColor, device, index);
}

void SetColor(GdfContext *context, const uint8_t *data) {
    const uint8_t v = data[0];
    // Values 0 to 8 pass unchanged; anything larger becomes 7.
    context->color = v <= 8 ? v : 7;
    ApplyColor(context, context->color, 0);
}

void SetExtendedColor(GdfContext *context, const uint8_t *data) {
    const uint8_t high = data[0];
    const uint8_t low = data[1];
    // FF07 gives 8 and FF08 gives 7. Any other pair is judged by its low byte alone: 1 to 16 is
    // kept, the rest becomes 7, so 0005 gives 5 and 0000 gives 7.
    if (high == 0xFF && low == 7) {
        context->extendedColor = 8;
    } else if (high == 0xFF && low == 8) {
        context->extendedColor = 7;
    } else {
        context->extendedColor = low >= 1 && low <= 16 ? low : 7;
    }
    ApplyColor(context, context->extendedColor, 0);
}

// ---- mix ----

void SetMix(GdfContext *context, const uint8_t *data) { context->mixIsOr = data[0] == 1 ? 1 : 0; }

void SetBackgroundMix(GdfContext *context, const uint8_t *data) {
    static const uint8_t kMixCodes[6] = {3, 7, 3, 12, 6, 3};
    const uint8_t v = data[0];
    DrawingDevice device = Device(context);
    // Only value 2 selects background mode 0; its mix code, 3, is the same as the fallback for
    // values above 5.
    DlSetBackgroundMode(device, v == 2 ? 0 : 1);
    const uint8_t mix = v < 6 ? kMixCodes[v] : 3;
    DlSetMixMode(device, mix);
    context->mix = mix;
}

// ---- lines and markers ----

void SetLineType(GdfContext *context, const uint8_t *data) {
    static const int16_t kLineStyles[8] = {1, 3, 2, 4, -3, -2, 5, 1};
    const uint8_t v = data[0];
    DrawingDevice device = Device(context);
    int16_t style = 1;
    if (v <= 7) {
        style = kLineStyles[v];
        context->drawLines = 1;
    } else {
        // Values above 7 draw no lines: area edges go off and drawLines is cleared, while the
        // device still gets style 1.
        DlSetAreaEdges(device, 0);
        context->drawLines = 0;
    }
    DlSetLineStyle(device, style);
    DlSetBorderStyle(device, style);
    context->lineType = style;
}

void SetLineWidth(GdfContext *context, const uint8_t *data) {
    const double width = double(data[0]);
    context->lineWidth = data[0];
    DlSetLineWidth(Device(context), &width);
    DlSetBorderWidth(Device(context), &width);
}

void SetFractionalLineWidth(GdfContext *context, const uint8_t *data) {
    // The first byte is the whole part, the second counts 256ths, and the sum is divided by 10:
    // bytes 2 and 128 give 2.5 / 10 = 0.25.
    context->fractionalLineWidth = (double(data[0]) + double(data[1]) / 256.0) / 10.0;
    const double width = 0.0;
    DlSetLineWidth(Device(context), &width);
    DlSetBorderWidth(Device(context), &width);
}

void SetMarkerSymbol(GdfContext *context, const uint8_t *data) {
    static const int16_t kMarkerCodes[11] = {3, 5, 2, -11, -10, 3, -14, -7, -6, 1, 4};
    const uint8_t v = data[0];
    const int16_t code = v <= 10 ? kMarkerCodes[v] : 0;
    DlSetMarkerSymbol(Device(context), code);
    context->markerSymbol = code;
}

// ---- fill ----

void ApplyFill(GdfContext *context) {
    DrawingDevice device = Device(context);
    if (context->fillIsColor == 1) {
        DlSetFillStyle(device, 1);
        // fillPattern holds 0 to 63 here, so the fill colour comes from palette entries 17 to 80.
        SendColor(DlSetFillColor, device, 17 + context->fillPattern);
        return;
    }
    DlSetFillStyle(device, context->fillStyle);
    // Pattern 0 means the style needs none, so the device's pattern and hatch stay as they were.
    if (context->fillPattern == 0) return;
    if (context->fillStyle == 2) DlSetFillPattern(device, context->fillPattern);
    else DlSetFillHatch(device, context->fillPattern);
}

void SetPatternSymbol(GdfContext *context, const uint8_t *data) {
    static const int16_t kFillStyles[17] = {1, 2, 2, 2, 2, 2, 2, 2, 2, 3, 3, 3, 3, 3, 3, 4, 1};
    static const int16_t kFillPatterns[17] = {0, 7, 6, 5, 4, 3, 2, 1, 1, 2, 1, 3, -13, 4, -14, 0, 0};
    const uint8_t v = data[0];
    if (v <= 16) {
        // Must be cleared before ApplyColor, which otherwise would not send the current colour as
        // fill colour.
        context->fillIsColor = 0;
        context->fillStyle = kFillStyles[v];
        context->fillPattern = kFillPatterns[v];
        ApplyColor(context, context->colorIndex, 0);
    } else if (v >= 65 && v <= 254) {
        context->fillIsColor = 1;
        // Symbol 65 gives 0, 128 gives 63, and 129 wraps round to 0 again.
        context->fillPattern = int16_t((v - 1) & 0x3F);
    } else {
        context->fillStyle = 1;
        context->fillPattern = 0;
    }
    ApplyFill(context);
}

// ---- viewing window ----

void SetViewingWindow(GdfContext *context, const uint8_t *data) {
    // Mask bits and the corner value each one brings, in file order.
    static const struct {
        // The values arrive as x0, x1, y0, y1, but the slots are ordered x0, y0, x1, y1. A corner
        // value whose bit is clear takes no bytes and keeps its earlier setting.
        uint8_t bit;
        int slot;  // index into viewingWindow: x0, y0, x1, y1
    } kValues[4] = {{0x20, 0}, {0x10, 2}, {0x08, 1}, {0x04, 3}};
    const uint8_t mask = data[1];
    const uint8_t *next = data + 2;  // at most 4 values of 4 bytes
    for (const auto &value : kValues) {
        if ((mask & value.bit) == 0) continue;
        // decodeValues returns the bytes it used, 2 or 4 by coordinate format, which moves on to
        // the next value present.
        next += context->decodeValues(1, next, &context->viewingWindow[value.slot]);
    }
    // Transforms a copy, so viewingWindow stays in picture units and a later partial update starts
    // from untransformed values.
    DlPoint corners[2] = {{context->viewingWindow[0], context->viewingWindow[1]},
                          {context->viewingWindow[2], context->viewingWindow[3]}};
    TransformPoints(context, 2, corners);
    const double window[4] = {corners[0].x, corners[0].y, corners[1].x, corners[1].y};
    DlSetViewingWindow(Device(context), window);
}

// ---- areas ----

void BeginArea(GdfContext *context, const uint8_t *data) {
    const uint8_t flags = data[0];
    DrawingDevice device = Device(context);
    // Without bit 0x80 the order ends an area; with it, bit 0x40 asks for edges and defers the
    // begin through areaPending, otherwise the area opens at once without edges.
    if ((flags & 0x80) == 0) {
        DlEndArea(device);
        DlSetAreaEdges(device, 1);
        context->inArea = 0;
        ApplyColor(context, context->colorIndex, 1);
        context->areaPending = 0;
    } else if ((flags & 0x40) != 0) {
        DlSetAreaEdges(device, 1);
        context->areaPending = 1;
    } else {
        DlSetAreaEdges(device, 0);
        DlBeginArea(device);
        context->inArea = 1;
    }
}

void EndArea(GdfContext *context) {
    DrawingDevice device = Device(context);
    DlEndArea(device);
    // Runs before areaPending is cleared, so if the area is still pending the fill colour is not
    // sent.
    ApplyColor(context, context->colorIndex, 1);
    DlSetAreaEdges(device, 1);
    context->inArea = 0;
    context->areaPending = 0;
}

// ---- palettes ----

int32_t SendPalette(GdfContext *context, int first, int count, const uint8_t *colors) {
    // An empty range counts as success and sends nothing.
    if (count <= 0) return 0;
    HLOCAL block = LocalAlloc(LPTR, SIZE_T(count) * sizeof(DlPaletteEntry));
    if (block == nullptr) {
        ReportStatus(context->setup, kStatusNoMemory);
        return kStatusNoMemory;
    }
    auto *entries = static_cast<DlPaletteEntry *>(block);
    for (int i = 0; i < count; ++i) {
        // Colours are packed three bytes each and read from the start of the array; `first` only
        // selects the device entry where they land.
        entries[i].red = colors[3 * i];
        entries[i].green = colors[3 * i + 1];
        entries[i].blue = colors[3 * i + 2];
    }
    DlSetPalette(Device(context), int16_t(first), int16_t(count), entries);
    LocalFree(block);
    return 0;
}

int32_t SendColorTable(GdfContext *context) {
    return SendPalette(context, 0, zcommon::kBasePaletteSize, &zcommon::kBasePalette.rgb[0][0]);
}

}  // namespace zared
