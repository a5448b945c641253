// Lines, markers and current position.
#include "gdf/gdf.h"

// Placeholder bodies, replaced as the orders are built.
void SetCurrentPosition([[maybe_unused]] GdfContext *context, [[maybe_unused]] const uint8_t *data) {}
void LineAtGivenPosition([[maybe_unused]] GdfContext *context, [[maybe_unused]] const uint8_t *data, [[maybe_unused]] int length) {}
void LineAtCurrentPosition([[maybe_unused]] GdfContext *context, [[maybe_unused]] const uint8_t *data, [[maybe_unused]] int length) {}
void RelativeLineAtGivenPosition([[maybe_unused]] GdfContext *context, [[maybe_unused]] const uint8_t *data, [[maybe_unused]] int length) {}
void RelativeLineAtCurrentPosition([[maybe_unused]] GdfContext *context, [[maybe_unused]] const uint8_t *data, [[maybe_unused]] int length) {}
void MarkerAtGivenPosition([[maybe_unused]] GdfContext *context, [[maybe_unused]] const uint8_t *data, [[maybe_unused]] int length) {}
void MarkerAtCurrentPosition([[maybe_unused]] GdfContext *context, [[maybe_unused]] const uint8_t *data, [[maybe_unused]] int length) {}
void CloseFigure([[maybe_unused]] GdfContext *context) {}
void OpenPendingArea([[maybe_unused]] GdfContext *context) {}
