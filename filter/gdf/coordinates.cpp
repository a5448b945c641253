// Coordinates and transforms.
#include "gdf/gdf.h"

// Placeholder bodies, replaced as the orders are built.
double DecodeShortFloat([[maybe_unused]] const uint8_t bytes[4]) { return 0.0; }
void DecodeInt16Points([[maybe_unused]] int count, [[maybe_unused]] const uint8_t *data, [[maybe_unused]] DlPoint *destination) {}
int DecodeInt16Values([[maybe_unused]] int count, [[maybe_unused]] const uint8_t *data, [[maybe_unused]] double *destination) { return 0; }
void DecodeFloatPoints([[maybe_unused]] int count, [[maybe_unused]] const uint8_t *data, [[maybe_unused]] DlPoint *destination) {}
int DecodeFloatValues([[maybe_unused]] int count, [[maybe_unused]] const uint8_t *data, [[maybe_unused]] double *destination) { return 0; }
void TransformPoints([[maybe_unused]] GdfContext *context, [[maybe_unused]] int count, [[maybe_unused]] DlPoint *points) {}
void SetPictureUnits([[maybe_unused]] GdfContext *context, [[maybe_unused]] const uint8_t *data) {}
void SetModelTransform([[maybe_unused]] GdfContext *context, [[maybe_unused]] const uint8_t *data) {}
void MatrixProduct([[maybe_unused]] const double a[3][3], [[maybe_unused]] const double b[3][3], [[maybe_unused]] double destination[3][3]) {}
