// The option utility library of the filter family: a global option set of
// numbered options. The filter reads one of them, the directory for
// temporary files.
#pragma once

#include "zplatform/win32.h"

extern "C" {

// Handle of the global option set, 0 when there is none.
ZP_API HANDLE WINAPI UTGetGlobalOptionSet(void);
// Copies option `option` into buffer; *size holds the buffer's size on entry
// and the option's size on return. 0 on success.
ZP_API LONG WINAPI UTGetOption(HANDLE set, DWORD option, void *buffer, DWORD *size);
// Stores an option in the global set (creating the set). 0 on success.
ZP_API LONG WINAPI UTSetOption(DWORD option, const void *data, DWORD size);
// Removes every option and the set itself.
ZP_API void WINAPI UTClearOptions(void);

}  // extern "C"

// Option of the temporary-file directory: 8 bytes, then the directory as text.
#define UT_OPTION_TEMP_DIRECTORY 338487
