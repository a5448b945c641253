// Colour, mix, line, pattern and area attributes.
#include "gdf/gdf.h"

// Placeholder bodies, replaced as the orders are built.
void SetColor([[maybe_unused]] GdfContext *context, [[maybe_unused]] const uint8_t *data) {}
void SetExtendedColor([[maybe_unused]] GdfContext *context, [[maybe_unused]] const uint8_t *data) {}
void SetMix([[maybe_unused]] GdfContext *context, [[maybe_unused]] const uint8_t *data) {}
void SetBackgroundMix([[maybe_unused]] GdfContext *context, [[maybe_unused]] const uint8_t *data) {}
void SetLineType([[maybe_unused]] GdfContext *context, [[maybe_unused]] const uint8_t *data) {}
void SetLineWidth([[maybe_unused]] GdfContext *context, [[maybe_unused]] const uint8_t *data) {}
void SetFractionalLineWidth([[maybe_unused]] GdfContext *context, [[maybe_unused]] const uint8_t *data) {}
void SetPatternSymbol([[maybe_unused]] GdfContext *context, [[maybe_unused]] const uint8_t *data) {}
void SetMarkerSymbol([[maybe_unused]] GdfContext *context, [[maybe_unused]] const uint8_t *data) {}
void SetViewingWindow([[maybe_unused]] GdfContext *context, [[maybe_unused]] const uint8_t *data) {}
void BeginArea([[maybe_unused]] GdfContext *context, [[maybe_unused]] const uint8_t *data) {}
void EndArea([[maybe_unused]] GdfContext *context) {}
void ApplyColor([[maybe_unused]] GdfContext *context, [[maybe_unused]] uint8_t index, [[maybe_unused]] int keepFill) {}
void ApplyFill([[maybe_unused]] GdfContext *context) {}
int32_t SendPalette([[maybe_unused]] GdfContext *context, [[maybe_unused]] int first, [[maybe_unused]] int count, [[maybe_unused]] const uint8_t *colors) { return 0; }
int32_t SendColorTable([[maybe_unused]] GdfContext *context) { return 0; }
const uint8_t kBasePalette[81][3] = {};
