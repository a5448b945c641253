// Images.
#include "gdf/gdf.h"

// Placeholder bodies, replaced as the orders are built.
void BeginImage([[maybe_unused]] GdfContext *context, [[maybe_unused]] uint8_t code, [[maybe_unused]] const uint8_t *data, [[maybe_unused]] int length) {}
void ImageData([[maybe_unused]] GdfContext *context, [[maybe_unused]] const uint8_t *data, [[maybe_unused]] int length) {}
void EndImage([[maybe_unused]] GdfContext *context) {}
int32_t ChooseImageFormat([[maybe_unused]] GdfContext *context) { return 0; }
int32_t BandRowCount([[maybe_unused]] GdfContext *context) { return 0; }
void ReleaseImage([[maybe_unused]] GdfContext *context) {}
