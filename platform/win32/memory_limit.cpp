// The memory limit on Windows (in pqmut.dll): the memory services are
// Windows' own there, so only what the drawing library records counts
// against the limit.
#include <atomic>

#include "zplatform/memory.h"

namespace {

std::atomic<uint64_t> memoryLimit{ZP_DEFAULT_MEMORY_LIMIT};
std::atomic<uint64_t> memoryInUse{0};

}  // namespace

extern "C" {

void ZpSetMemoryLimit(uint64_t bytes) { memoryLimit = bytes == 0 ? ZP_DEFAULT_MEMORY_LIMIT : bytes; }

uint64_t ZpMemoryLimit(void) { return memoryLimit; }

uint64_t ZpMemoryInUse(void) { return memoryInUse; }

int ZpChargeMemory(uint64_t bytes) {
    const uint64_t limit = memoryLimit;
    uint64_t used = memoryInUse.load(std::memory_order_relaxed);
    do {
        if (bytes > limit || used > limit - bytes) return 0;
    } while (!memoryInUse.compare_exchange_weak(used, used + bytes, std::memory_order_relaxed));
    return 1;
}

void ZpReleaseMemory(uint64_t bytes) {
    if (bytes != 0) memoryInUse.fetch_sub(bytes, std::memory_order_relaxed);
}

}  // extern "C"
