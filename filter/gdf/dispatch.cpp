// Dispatch, segments and attribute stack.
#include "gdf/gdf.h"

// Placeholder bodies, replaced as the orders are built.
int32_t RunOrderLoop([[maybe_unused]] GdfContext *context) { return 0; }
int32_t DispatchOrder([[maybe_unused]] GdfContext *context, [[maybe_unused]] uint8_t code, [[maybe_unused]] int length) { return 0; }
void SaveAttribute([[maybe_unused]] GdfContext *context, [[maybe_unused]] uint8_t code) {}
void RestoreAttribute([[maybe_unused]] GdfContext *context) {}
int32_t RecordSegment([[maybe_unused]] GdfContext *context) { return 0; }
int32_t CallSegment([[maybe_unused]] GdfContext *context) { return 0; }
void SetPictureDefaults([[maybe_unused]] GdfContext *context) {}
void SendInitialAttributes([[maybe_unused]] GdfContext *context) {}
void ReleaseInterpreter([[maybe_unused]] GdfContext *context) {}
