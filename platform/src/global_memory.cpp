// Global memory blocks. Every block, fixed or movable, is reached through its
// handle in the handle table; GlobalLock hands out the address. A locked block
// is neither freed nor moved nor resized: whoever locked it is still reading
// it (a conversion reads its input block so), so GlobalFree hands the handle
// back as on any failure and GlobalReAlloc gives null.
#include "handle_table.h"
#include "memory_limits.h"
#include "zplatform/testing.h"

#include <climits>
#include <cstring>

namespace zp {
namespace {

struct GlobalBlock final : Object {
    static constexpr Kind kKind = Kind::GlobalBlock;
    Kind kind() const override { return kKind; }

    Bytes data;
    size_t size = 0;
    size_t capacity = 0;
    bool movable = false;
    int lockCount = 0;
};

// Guarded by the handle table's mutex.
FaultCountdown globalFaults;

}  // namespace
}  // namespace zp

using zp::GlobalBlock;

extern "C" {

HGLOBAL GlobalAlloc(UINT flags, SIZE_T bytes) {
    return zp::withTableOr(HGLOBAL(nullptr), [&](zp::HandleTable &table) -> HGLOBAL {
        if (zp::globalFaults.failNow()) return nullptr;
        auto block = std::make_unique<GlobalBlock>();
        block->data = zp::allocateBytes(bytes, (flags & GMEM_ZEROINIT) != 0);
        if (block->data == nullptr) return nullptr;
        block->size = bytes;
        block->capacity = bytes;
        block->movable = (flags & GMEM_MOVEABLE) != 0;
        HGLOBAL handle = table.insert(std::move(block));
        if (handle != nullptr) zp::globalFaults.succeeded();
        return handle;
    });
}

HGLOBAL GlobalReAlloc(HGLOBAL handle, SIZE_T bytes, UINT flags) {
    return zp::withTableOr(HGLOBAL(nullptr), [&](zp::HandleTable &table) -> HGLOBAL {
        GlobalBlock *block = table.find<GlobalBlock>(handle);
        if (block == nullptr || block->lockCount != 0 || bytes > zp::kLargestAllocation) return nullptr;
        if (zp::globalFaults.failNow()) return nullptr;
        const bool zeroFill = (flags & GMEM_ZEROINIT) != 0;
        if (bytes <= block->capacity) {
            if (bytes > block->size && zeroFill) std::memset(block->data.get() + block->size, 0, bytes - block->size);
            block->size = bytes;
            zp::globalFaults.succeeded();
            return handle;
        }
        // Growing always moves the block; a fixed one moves only when the
        // caller allows it.
        const bool mayMove = block->movable || (flags & GMEM_MOVEABLE) != 0;
        if (!mayMove) return nullptr;
        zp::Bytes grown = zp::allocateBytes(bytes, false);
        if (grown == nullptr) return nullptr;  // the old block stays as it was
        std::memcpy(grown.get(), block->data.get(), block->size);
        if (zeroFill) std::memset(grown.get() + block->size, 0, bytes - block->size);
        block->data = std::move(grown);
        block->size = bytes;
        block->capacity = bytes;
        zp::globalFaults.succeeded();
        return handle;
    });
}

void *GlobalLock(HGLOBAL handle) {
    return zp::withTableOr(static_cast<void *>(nullptr), [&](zp::HandleTable &table) -> void * {
        GlobalBlock *block = table.find<GlobalBlock>(handle);
        if (block == nullptr) return nullptr;
        if (block->lockCount < INT_MAX) ++block->lockCount;
        return block->data.get();
    });
}

BOOL GlobalUnlock(HGLOBAL handle) {
    return zp::withTableOr(BOOL(0), [&](zp::HandleTable &table) -> BOOL {
        GlobalBlock *block = table.find<GlobalBlock>(handle);
        if (block == nullptr || block->lockCount == 0) return 0;
        --block->lockCount;
        return block->lockCount > 0 ? 1 : 0;
    });
}

HGLOBAL GlobalFree(HGLOBAL handle) {
    return zp::withTableOr(handle, [&](zp::HandleTable &table) -> HGLOBAL {
        const GlobalBlock *block = table.find<GlobalBlock>(handle);
        if (block == nullptr || block->lockCount != 0) return handle;
        table.remove(handle, zp::Kind::GlobalBlock);
        return nullptr;
    });
}

SIZE_T GlobalSize(HGLOBAL handle) {
    return zp::withTableOr(SIZE_T(0), [&](zp::HandleTable &table) -> SIZE_T {
        GlobalBlock *block = table.find<GlobalBlock>(handle);
        return block != nullptr ? block->size : 0;
    });
}

#if defined(ZARED_TEST_HOOKS)
void ZpFailGlobalAllocAfter(int skip) {
    zp::guarded([&] {
        zp::withTable([&](zp::HandleTable &) { zp::globalFaults.arm(skip); });
    });
}
#endif

#if defined(ZARED_TEST_HOOKS)
size_t ZpLiveGlobalBlocks(void) {
    return zp::guarded(size_t(0), [&]() -> size_t {
        return zp::withTable([](zp::HandleTable &table) { return table.liveCount(zp::Kind::GlobalBlock); });
    });
}
#endif

#if defined(ZARED_TEST_HOOKS)
int ZpGlobalLockCount(HGLOBAL handle) {
    return zp::guarded(0, [&]() -> int {
        return zp::withTable([&](zp::HandleTable &table) {
            GlobalBlock *block = table.find<GlobalBlock>(handle);
            return block != nullptr ? block->lockCount : 0;
        });
    });
}
#endif

}  // extern "C"
