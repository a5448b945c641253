// Holding a setup block for one operation. The mark lives in the block and is
// set and cleared atomically, so a conversion's own status callback and other
// threads both find the block busy. The block stays locked while it is held;
// the platform layer does not free a locked block.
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

// The mark is a plain field of the block (its layout is fixed), taken with
// the compiler's atomic operations on it.
bool TakeMark(SetupBlock *block) {
    uint32_t expected = 0;
    return __atomic_compare_exchange_n(&block->busy, &expected, 1u, false, __ATOMIC_ACQ_REL, __ATOMIC_ACQUIRE);
}
void ClearMark(SetupBlock *block) { __atomic_store_n(&block->busy, 0u, __ATOMIC_RELEASE); }
bool Marked(SetupBlock *block) { return __atomic_load_n(&block->busy, __ATOMIC_ACQUIRE) != 0; }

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
    if (!TakeMark(block)) {
        GlobalUnlock(handle);
        return kClaimBusy;
    }
    claim->handle = handle;
    claim->block = block;
    return 0;
}

void ReleaseSetup(ClaimedSetup *claim) {
    if (claim->block == nullptr) return;
    ClearMark(claim->block);
    GlobalUnlock(claim->handle);
    claim->handle = nullptr;
    claim->block = nullptr;
}

bool SetupIsBusy(HGLOBAL handle) {
    if (handle == nullptr) return false;
    void *memory = GlobalLock(handle);
    if (memory == nullptr) return false;
    bool busy = false;
    if (LooksLikeSetup(handle, memory)) busy = Marked(static_cast<SetupBlock *>(memory));
    GlobalUnlock(handle);
    return busy;
}

}  // namespace zared
