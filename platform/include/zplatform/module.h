// Module start-up where the platform has no loader of its own: a shared
// library registers itself when it is loaded and gets its instance handle,
// through which its file name and string table are reached later.
#pragma once

#include "zplatform/win32.h"

#if !defined(_WIN32)
extern "C" {

typedef struct ZpStringEntry {
    UINT id;
    const char *text;
} ZpStringEntry;

// addressInModule: any function or object of the module (its file is found
// from it). The string table must outlive the registration.
ZP_API HINSTANCE ZpRegisterModule(const void *addressInModule, const ZpStringEntry *strings,
                                  size_t stringCount);
ZP_API void ZpUnregisterModule(HINSTANCE instance);

}  // extern "C"
#endif
