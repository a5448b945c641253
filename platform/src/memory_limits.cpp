/*
 * Charges each raw allocation against one process-wide byte limit before the allocator is asked,
 * and gives the charge back when the block is freed. The returned pointer's deleter carries the
 * charged size, so freeing needs no lookup. A thread may also attach an account that tracks its
 * own use and refusals.
 */
#include "memory_limits.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>

#include "zplatform/memory.h"

namespace zp {
namespace {

std::atomic<uint64_t> memoryLimit{ZP_DEFAULT_MEMORY_LIMIT};
std::atomic<uint64_t> memoryInUse{0};
thread_local ZpMemoryAccount *threadAccount = nullptr;

}  // namespace

void FreeDeleter::operator()(void *memory) const {
    std::free(memory);
    ZpReleaseMemory(charged);
}

Bytes allocateBytes(size_t size, bool zeroed) {
    if (size > kLargestAllocation) return nullptr;
    const size_t real = size == 0 ? 1 : size;
    if (ZpChargeMemory(real) == 0) return nullptr;
    void *memory = zeroed ? std::calloc(1, real) : std::malloc(real);
    // The charge was taken first, so a failed allocation must return it or the total would stay
    // too high.
    if (memory == nullptr) {
        ZpReleaseMemory(real);
        return nullptr;
    }
    return Bytes(static_cast<unsigned char *>(memory), FreeDeleter{real});
}

}  // namespace zp

extern "C" {

void ZpSetMemoryLimit(uint64_t bytes) { zp::memoryLimit = bytes == 0 ? ZP_DEFAULT_MEMORY_LIMIT : bytes; }

uint64_t ZpMemoryLimit(void) { return zp::memoryLimit; }

uint64_t ZpMemoryInUse(void) { return zp::memoryInUse; }

int ZpChargeMemory(uint64_t bytes) {
    const uint64_t limit = zp::memoryLimit;
    ZpMemoryAccount *account = zp::threadAccount;
    uint64_t used = zp::memoryInUse.load(std::memory_order_relaxed);
    do {
        // Testing bytes > limit first keeps limit - bytes from wrapping. With limit 100 and bytes
        // 30, used 70 passes and 71 is refused.
        if (bytes > limit || used > limit - bytes) {
            if (account != nullptr) {
                // Alone means the request would not fit even if this account's bytes were the only
                // ones in use.
                const bool alone = bytes > limit || account->inUse > limit - bytes;
                ++(alone ? account->refusedAlone : account->refusedShared);
            }
            return 0;
        }
    } while (!zp::memoryInUse.compare_exchange_weak(used, used + bytes, std::memory_order_relaxed));
    if (account != nullptr) account->inUse += bytes;
    return 1;
}

void ZpReleaseMemory(uint64_t bytes) {
    if (bytes == 0) return;
    zp::memoryInUse.fetch_sub(bytes, std::memory_order_relaxed);
    // A block given back on another thread than it was charged on leaves this account at 0.
    if (ZpMemoryAccount *account = zp::threadAccount) account->inUse -= std::min(bytes, account->inUse);
}

// Only the pointer is kept, so the account must outlive its use by this thread; null detaches it.
void ZpSetThreadMemoryAccount(ZpMemoryAccount *account) { zp::threadAccount = account; }

}  // extern "C"
