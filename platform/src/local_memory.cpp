// Local heap and process heap: fixed blocks whose handle is their address.
// Live addresses are remembered, so a foreign or doubly freed pointer is
// refused rather than handed to the allocator.
#include "handle_table.h"
#include "memory_limits.h"
#include "zplatform/testing.h"

#include <mutex>
#include <unordered_map>

namespace zp {
namespace {

// Serves two allocation APIs from address-keyed maps, one per pool. An allocation passes the fault
// countdown, then allocateBytes, and is then recorded as an owning Bytes; freeing erases that
// entry, which is what returns the memory. A block can therefore be freed only through the pool it
// came from. The process heap itself is an empty object in the handle table, there so that callers
// have a handle to present.
struct ProcessHeap final : Object {
    static constexpr Kind kKind = Kind::Heap;
    Kind kind() const override { return kKind; }
};

enum class Pool { Local, Heap };

// Both pools share one mutex and one fault countdown.
class AddressPools {
public:
    void *allocate(Pool pool, size_t size, bool zeroed) {
        std::lock_guard<std::mutex> guard(mutex_);
        if (faults_.failNow()) return nullptr;
        Bytes bytes = allocateBytes(size, zeroed);
        if (bytes == nullptr) return nullptr;
        void *address = bytes.get();
        try {
            // The map takes ownership, which is why address is read before the move. If the
            // insertion throws, the owning Bytes still frees the block and gives back its charge.
            live(pool).emplace(address, std::move(bytes));
        } catch (const std::bad_alloc &) {
            return nullptr;
        }
        // Counted only once the block is recorded: after arm(2) two allocations succeed, taking
        // the countdown to 0, and the third fails and disarms it.
        faults_.succeeded();
        return address;
    }
    bool release(Pool pool, void *address) {
        std::lock_guard<std::mutex> guard(mutex_);
        return live(pool).erase(address) != 0;
    }
    void armFaults(int skip) {
        std::lock_guard<std::mutex> guard(mutex_);
        faults_.arm(skip);
    }

private:
    std::unordered_map<void *, Bytes> &live(Pool pool) { return pool == Pool::Local ? local_ : heap_; }

    std::mutex mutex_;
    FaultCountdown faults_;
    std::unordered_map<void *, Bytes> local_;
    std::unordered_map<void *, Bytes> heap_;
};

// Never destroyed: callers may free memory while statics are torn down.
AddressPools &pools() {
    static AddressPools *instance = new AddressPools;
    return *instance;
}

}  // namespace
}  // namespace zp

extern "C" {

HLOCAL LocalAlloc(UINT flags, SIZE_T bytes) {
    return zp::guarded(HLOCAL(nullptr), [&]() -> HLOCAL {
        return zp::pools().allocate(zp::Pool::Local, bytes, (flags & LMEM_ZEROINIT) != 0);
    });
}

HLOCAL LocalFree(HLOCAL block) {
    return zp::guarded(block, [&]() -> HLOCAL {
        if (block == nullptr) return nullptr;
        // Null means success; a refused block comes back unchanged to signal failure.
        return zp::pools().release(zp::Pool::Local, block) ? nullptr : block;
    });
}

HANDLE GetProcessHeap(void) {
    return zp::guarded(HANDLE(nullptr), [&]() -> HANDLE {
        // Inserted on the first call and kept, because HeapAlloc and HeapFree accept only this
        // exact handle.
        static HANDLE heap = zp::withTable(
            [](zp::HandleTable &table) { return table.insert(std::make_unique<zp::ProcessHeap>()); });
        return heap;
    });
}

void *HeapAlloc(HANDLE heap, DWORD flags, SIZE_T bytes) {
    return zp::guarded(static_cast<void *>(nullptr), [&]() -> void * {
        // The null test matters on its own: if GetProcessHeap gave null, a null heap would compare
        // equal.
        if (heap == nullptr || heap != GetProcessHeap()) return nullptr;
        return zp::pools().allocate(zp::Pool::Heap, bytes, (flags & HEAP_ZERO_MEMORY) != 0);
    });
}

BOOL HeapFree(HANDLE heap, DWORD, void *memory) {
    return zp::guarded(BOOL(0), [&]() -> BOOL {
        if (heap == nullptr || heap != GetProcessHeap()) return 0;
        if (memory == nullptr) return 1;
        return zp::pools().release(zp::Pool::Heap, memory) ? 1 : 0;
    });
}

#if defined(ZARED_TEST_HOOKS)
void ZpFailLocalAllocAfter(int skip) {
    zp::guarded([&] {
        zp::pools().armFaults(skip);
    });
}
#endif

}  // extern "C"
