// Order stream and prologue.
#include "gdf/gdf.h"

// Placeholder bodies, replaced as the orders are built.
int32_t ReadPictureHeader([[maybe_unused]] GdfContext *context) { return 0; }
int32_t ReadPrologue([[maybe_unused]] GdfContext *context) { return 0; }
int32_t CheckPrologueEntry([[maybe_unused]] GdfContext *context, [[maybe_unused]] int type, [[maybe_unused]] int length, [[maybe_unused]] const uint8_t *entryData) { return 0; }
bool ReadOrderHeader([[maybe_unused]] GdfContext *context, [[maybe_unused]] uint8_t *code, [[maybe_unused]] int *length) { return false; }
int32_t SkipFillByte([[maybe_unused]] GdfContext *context) { return 0; }
bool ReadOrderData([[maybe_unused]] GdfContext *context, [[maybe_unused]] int count) { return false; }
