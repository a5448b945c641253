// One conversion, from ImportFile to its result.
#pragma once

#include <cstdint>

#include "gdf/GdfContext.h"
#include "setup/SetupBlock.h"

namespace zared {

int32_t RunConversion(SetupBlock *setup);
int32_t OpenOutput(SetupBlock *setup);
// A stop found while finishing is returned but not reported; a close error replaces it.
int32_t CloseOutput(SetupBlock *setup);
int32_t StartPicture(SetupBlock *setup, const char *description);
int32_t FinishPictureHeader(SetupBlock *setup);
void SetPictureWindow(SetupBlock *setup, const double window[4]);
// Seeks to the end and back; -1 when the position query fails.
int32_t MeasureInputSize(DlFile file);
// With `unique` 0 the file is also created; `name` needs MAX_PATH characters.
UINT MakeTempFileName(const char *prefix, UINT unique, char *name);
int32_t OpenAttributeFile(GdfContext *context);
void CloseAttributeFile(GdfContext *context);

}  // namespace zared
