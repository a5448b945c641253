// Hooks for tests: fault injection and a settable system folder. Not used by
// production code paths.
#pragma once

#include "zplatform/win32.h"

extern "C" {

// The folder that GetWindowsDirectoryA reports; null restores the default
// (/etc/zared).
ZP_API void ZpSetWindowsDirectory(const char *directory);
// After `skip` more successful GlobalAlloc/GlobalReAlloc calls, the next one fails.
// A negative skip turns the hook off.
ZP_API void ZpFailGlobalAllocAfter(int skip);
// Same for LocalAlloc and HeapAlloc.
ZP_API void ZpFailLocalAllocAfter(int skip);
// Number of global memory blocks that are allocated now.
ZP_API size_t ZpLiveGlobalBlocks(void);
// Lock count of a block (0 for an unknown handle).
ZP_API int ZpGlobalLockCount(HGLOBAL block);
// Number of times a profile file was read from disk (not from the cache).
ZP_API unsigned long ZpProfileReads(void);

}  // extern "C"
