// Symbol sets and fonts.
#include "gdf/gdf.h"

// Placeholder bodies, replaced as the orders are built.
int32_t CollectSymbolSets([[maybe_unused]] GdfContext *context) { return 0; }
int32_t UseDefaultFonts([[maybe_unused]] GdfContext *context) { return 0; }
int32_t MapSymbolSetFonts([[maybe_unused]] GdfContext *context) { return 0; }
bool SymbolSetNamesMatch([[maybe_unused]] const char *a, [[maybe_unused]] const char *b) { return false; }
int32_t DeclareFonts([[maybe_unused]] GdfContext *context) { return 0; }
