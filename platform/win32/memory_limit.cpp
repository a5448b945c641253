// The memory limit on Windows (in pqmut.dll): the memory services are
// Windows' own there, so only what the drawing library records counts
// against the limit.
#include <algorithm>
#include <atomic>

#include "zplatform/memory.h"

namespace {

std::atomic<uint64_t> memoryLimit{ZP_DEFAULT_MEMORY_LIMIT};
std::atomic<uint64_t> memoryInUse{0};
thread_local ZpMemoryAccount *threadAccount = nullptr;

}  // namespace

extern "C" {

void ZpSetMemoryLimit(uint64_t bytes) { memoryLimit = bytes == 0 ? ZP_DEFAULT_MEMORY_LIMIT : bytes; }

uint64_t ZpMemoryLimit(void) { return memoryLimit; }

uint64_t ZpMemoryInUse(void) { return memoryInUse; }

int ZpChargeMemory(uint64_t bytes) {
    const uint64_t limit = memoryLimit;
    ZpMemoryAccount *account = threadAccount;
    uint64_t used = memoryInUse.load(std::memory_order_relaxed);
    do {
        if (bytes > limit || used > limit - bytes) {
            if (account != nullptr) {
                const bool alone = bytes > limit || account->inUse > limit - bytes;
                ++(alone ? account->refusedAlone : account->refusedShared);
            }
            return 0;
        }
    } while (!memoryInUse.compare_exchange_weak(used, used + bytes, std::memory_order_relaxed));
    if (account != nullptr) account->inUse += bytes;
    return 1;
}

void ZpReleaseMemory(uint64_t bytes) {
    if (bytes == 0) return;
    memoryInUse.fetch_sub(bytes, std::memory_order_relaxed);
    // A block given back on another thread than it was charged on leaves this account at 0.
    if (ZpMemoryAccount *account = threadAccount) account->inUse -= std::min(bytes, account->inUse);
}

void ZpSetThreadMemoryAccount(ZpMemoryAccount *account) { threadAccount = account; }

}  // extern "C"
