// The memory limit of conversions: every block of the memory services
// (GlobalAlloc, LocalAlloc, HeapAlloc) and every byte a drawing library
// records counts against one limit for the process; past it an allocation
// fails as if memory had run out. The limit holds for all the conversions of
// a process together.
#pragma once

#include <stdint.h>

#include "zplatform/win32.h"

extern "C" {

// The default limit: 1 GiB.
#define ZP_DEFAULT_MEMORY_LIMIT (UINT64_C(1) << 30)

// bytes 0 restores the default. Blocks held already stay; only later
// allocations are refused.
ZP_API void ZpSetMemoryLimit(uint64_t bytes);
ZP_API uint64_t ZpMemoryLimit(void);
// Bytes counted now.
ZP_API uint64_t ZpMemoryInUse(void);
// Counts `bytes` more: 1, or 0 (nothing counted) when that would pass the limit.
ZP_API int ZpChargeMemory(uint64_t bytes);
// Gives back bytes counted by ZpChargeMemory.
ZP_API void ZpReleaseMemory(uint64_t bytes);

}  // extern "C"
