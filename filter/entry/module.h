// Module start-up: the instance handle of the filter module, through which
// its file name and string table are reached.
#pragma once

#include "zplatform/win32.h"

namespace zared {

// Ids of the module's string table.
enum : UINT {
    kStringModeKey = 1,           // key in the "vx_gdf" section naming the mode section
    kStringDriverKey = 4,         // key of the drawing driver name
    kStringColorSourceKey = 5,    // key of the colour table source
    kStringFontPrefix = 7,        // prefix of the font substitution keys
    kStringColorPrefix = 8,       // prefix of the colour keys
    kStringFileSource = 9,        // colour table source that leaves the colours unused
    kStringImportTitle = 5124,    // title of the status display and preferences dialog
};

// The instance handle the module got when it was loaded.
HINSTANCE ModuleInstance();

}  // namespace zared
