// Holding a setup block for one operation. The mark lives in the block and is
// set and cleared atomically, so a conversion's own status callback and other
// threads both find the block busy. The block stays locked while it is held;
// the platform layer does not free a locked block.
#include <atomic>
#include <cstring>

#include "setup/SetupBlock.h"

namespace zared {
namespace {

// A locked block is a setup block when it is large enough for one and starts
// with the magic.
bool LooksLikeSetup(HGLOBAL handle, const void *memory) {
    if (GlobalSize(handle) < sizeof(SetupBlock)) return false;
    uint32_t first = 0;
    memcpy(&first, memory, sizeof first);
    return first == kSetupMagic;
}

std::atomic_ref<uint32_t> BusyMark(SetupBlock *block) { return std::atomic_ref<uint32_t>(block->busy); }

}  // namespace

int32_t ClaimSetup(HGLOBAL handle, ClaimedSetup *claim) {
    claim->handle = nullptr;
    claim->block = nullptr;
    if (handle == nullptr) return kClaimNotSetup;
    void *memory = GlobalLock(handle);
    if (memory == nullptr) return kClaimNotSetup;
    if (!LooksLikeSetup(handle, memory)) {
        GlobalUnlock(handle);
        return kClaimNotSetup;
    }
    auto *block = static_cast<SetupBlock *>(memory);
    uint32_t expected = 0;
    if (!BusyMark(block).compare_exchange_strong(expected, 1, std::memory_order_acq_rel)) {
        GlobalUnlock(handle);
        return kClaimBusy;
    }
    claim->handle = handle;
    claim->block = block;
    return 0;
}

void ReleaseSetup(ClaimedSetup *claim) {
    if (claim->block == nullptr) return;
    BusyMark(claim->block).store(0, std::memory_order_release);
    GlobalUnlock(claim->handle);
    claim->handle = nullptr;
    claim->block = nullptr;
}

bool SetupIsBusy(HGLOBAL handle) {
    if (handle == nullptr) return false;
    void *memory = GlobalLock(handle);
    if (memory == nullptr) return false;
    bool busy = false;
    if (LooksLikeSetup(handle, memory)) busy = BusyMark(static_cast<SetupBlock *>(memory)).load() != 0;
    GlobalUnlock(handle);
    return busy;
}

}  // namespace zared
