// Arcs.
#include "gdf/gdf.h"

// Placeholder bodies, replaced as the orders are built.
void SetArcParameters([[maybe_unused]] GdfContext *context, [[maybe_unused]] const uint8_t *data) {}
void FullArc([[maybe_unused]] GdfContext *context, [[maybe_unused]] const uint8_t *data, [[maybe_unused]] uint8_t code) {}
void ArcAtGivenPosition([[maybe_unused]] GdfContext *context, [[maybe_unused]] const uint8_t *data) {}
void ArcAtCurrentPosition([[maybe_unused]] GdfContext *context, [[maybe_unused]] const uint8_t *data) {}
void ThreePointArc([[maybe_unused]] GdfContext *context, [[maybe_unused]] DlPoint p1, [[maybe_unused]] DlPoint p2, [[maybe_unused]] DlPoint p3) {}
