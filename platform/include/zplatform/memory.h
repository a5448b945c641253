// The memory limit of conversions: every block of the memory services
// (GlobalAlloc, LocalAlloc, HeapAlloc) and every byte a drawing library
// records counts against one limit for the process; past it an allocation
// fails as if memory had run out. The limit holds for all the conversions of
// a process together; a host that runs several at once gives each thread an
// account, which tells whether a conversion was refused memory because of
// what it asked for itself or because of what the others held.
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

// What the charges of one thread came to while the account was set.
typedef struct ZpMemoryAccount {
    uint64_t inUse;         // bytes charged and not given back on this thread
    uint64_t refusedAlone;  // requests refused that would pass the limit even alone
    uint64_t refusedShared; // requests refused only because of what others held
} ZpMemoryAccount;
// Charges and releases on this thread count to `account` as well, until the
// thread sets another one (NULL: none). The account is the caller's, and is
// read and written only on this thread.
ZP_API void ZpSetThreadMemoryAccount(ZpMemoryAccount *account);

}  // extern "C"
