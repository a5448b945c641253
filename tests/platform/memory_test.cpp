/*
 * Tests the global, local and heap allocation calls, including what they do when memory runs out.
 * The global calls work on handles: a block is locked to get its address, unlocked, resized under
 * the same handle and freed, and a handle that is not live is refused. The Zp functions let a test
 * see the count of live blocks, the lock count and the bytes in use, make a chosen allocation
 * fail, or set a memory limit. Counts are compared with a value read at the start, since other
 * blocks may be alive.
 */
#include "zplatform/memory.h"
#include "zplatform/testing.h"
#include "zplatform/win32.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <thread>
#include <vector>

namespace {

// Turns every fault hook off again, whatever the test did.
struct MemoryTest : ::testing::Test {
    void TearDown() override {
        // A negative count disarms a hook. This runs after a failed ASSERT as well, so an armed
        // hook cannot fail an allocation in the next test.
        ZpFailGlobalAllocAfter(-1);
        ZpFailLocalAllocAfter(-1);
    }
};

bool allBytesAre(const void *memory, size_t size, unsigned char value) {
    const auto *bytes = static_cast<const unsigned char *>(memory);
    for (size_t i = 0; i < size; ++i)
        if (bytes[i] != value) return false;
    return true;
}

TEST_F(MemoryTest, MovableBlockCountsLocksAndIsGoneAfterFree) {
    const size_t before = ZpLiveGlobalBlocks();
    HGLOBAL block = GlobalAlloc(GHND, 100);
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(ZpLiveGlobalBlocks(), before + 1);
    EXPECT_EQ(GlobalSize(block), 100u);

    void *first = GlobalLock(block);
    ASSERT_NE(first, nullptr);
    EXPECT_TRUE(allBytesAre(first, 100, 0));
    // A second lock gives the same address and raises the count, so two unlocks are needed.
    EXPECT_EQ(GlobalLock(block), first);
    EXPECT_EQ(ZpGlobalLockCount(block), 2);
    // The result tells whether the block is still locked: non-zero at count 1, then 0 at count 0.
    EXPECT_NE(GlobalUnlock(block), 0);  // still locked once
    EXPECT_EQ(GlobalUnlock(block), 0);
    EXPECT_EQ(GlobalUnlock(block), 0);  // not locked at all: stays at 0
    EXPECT_EQ(ZpGlobalLockCount(block), 0);

    EXPECT_EQ(GlobalFree(block), nullptr);
    EXPECT_EQ(ZpLiveGlobalBlocks(), before);
    EXPECT_EQ(GlobalLock(block), nullptr);
    EXPECT_EQ(GlobalSize(block), 0u);
    // GlobalFree returns null on success and the handle itself on refusal, so the second free
    // shows up as the handle coming back.
    EXPECT_EQ(GlobalFree(block), block);
}

TEST_F(MemoryTest, HandlesThatAreNoLiveBlockAreRefused) {
    HGLOBAL freed = GlobalAlloc(GMEM_MOVEABLE, 8);
    ASSERT_EQ(GlobalFree(freed), nullptr);
    int local = 0;
    const BYTE bytes[4] = {1, 2, 3, 4};
    HENHMETAFILE metafile = SetEnhMetaFileBits(sizeof bytes, bytes);
    // The list mixes null, a freed handle, a made-up number, a stack address and two live handles
    // of other kinds. Each must be recognised as foreign without being used as a block.
    const HGLOBAL refused[] = {nullptr, freed, reinterpret_cast<HGLOBAL>(uintptr_t(0x1234)),
                               reinterpret_cast<HGLOBAL>(&local), GetProcessHeap(), metafile};
    for (HGLOBAL handle : refused) {
        SCOPED_TRACE(reinterpret_cast<uintptr_t>(handle));
        EXPECT_EQ(GlobalLock(handle), nullptr);
        EXPECT_EQ(GlobalUnlock(handle), 0);
        EXPECT_EQ(GlobalSize(handle), 0u);
        EXPECT_EQ(GlobalReAlloc(handle, 16, GMEM_MOVEABLE), nullptr);
        EXPECT_EQ(ZpGlobalLockCount(handle), 0);
        EXPECT_EQ(GlobalFree(handle), handle);
    }
    EXPECT_EQ(GetObjectType(metafile), DWORD(OBJ_ENHMETAFILE));  // untouched by the refused calls
    EXPECT_NE(DeleteEnhMetaFile(metafile), 0);
}

TEST_F(MemoryTest, ReusedSlotsDoNotReviveOldHandles) {
    std::vector<HGLOBAL> freed;
    for (int i = 0; i < 200; ++i) {
        HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, 4);
        ASSERT_NE(block, nullptr);
        // If a handle value came round again, an old copy held by a caller would reach the new
        // block.
        for (HGLOBAL old : freed) ASSERT_NE(block, old);
        ASSERT_EQ(GlobalFree(block), nullptr);
        freed.push_back(block);
    }
    HGLOBAL live = GlobalAlloc(GMEM_MOVEABLE, 4);
    for (HGLOBAL old : freed) EXPECT_EQ(GlobalLock(old), nullptr);
    GlobalFree(live);
}

TEST_F(MemoryTest, FixedBlocksAreReachedThroughTheirHandleToo) {
    HGLOBAL block = GlobalAlloc(GMEM_FIXED, 16);
    ASSERT_NE(block, nullptr);
    // The address is taken from GlobalLock even for a fixed block, not by casting the handle.
    auto *bytes = static_cast<unsigned char *>(GlobalLock(block));
    ASSERT_NE(bytes, nullptr);
    std::memset(bytes, 0xAB, 16);
    EXPECT_EQ(GlobalUnlock(block), 0);
    EXPECT_EQ(GlobalFree(block), nullptr);
}

TEST_F(MemoryTest, ReAllocKeepsContentsAndZeroFillsWhatItAdds) {
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, 8);
    ASSERT_NE(block, nullptr);
    std::memset(GlobalLock(block), 0x5A, 8);
    GlobalUnlock(block);

    // The handle stays the same when the block grows, so callers may keep it, while addresses from
    // earlier locks may no longer hold.
    ASSERT_EQ(GlobalReAlloc(block, 64, GMEM_MOVEABLE | GMEM_ZEROINIT), block);
    EXPECT_EQ(GlobalSize(block), 64u);
    auto *bytes = static_cast<unsigned char *>(GlobalLock(block));
    EXPECT_TRUE(allBytesAre(bytes, 8, 0x5A));
    EXPECT_TRUE(allBytesAre(bytes + 8, 56, 0));
    // Leaves non-zero bytes over the whole block. After the shrink to 4, bytes 4 to 31 may still
    // hold 0x77, and growing to 32 must clear those 28.
    std::memset(bytes, 0x77, 64);
    GlobalUnlock(block);

    // Shrinking and growing back within the same memory must still zero-fill.
    ASSERT_EQ(GlobalReAlloc(block, 4, GMEM_MOVEABLE), block);
    EXPECT_EQ(GlobalSize(block), 4u);
    ASSERT_EQ(GlobalReAlloc(block, 32, GMEM_MOVEABLE | GMEM_ZEROINIT), block);
    bytes = static_cast<unsigned char *>(GlobalLock(block));
    EXPECT_TRUE(allBytesAre(bytes, 4, 0x77));
    EXPECT_TRUE(allBytesAre(bytes + 4, 28, 0));
    GlobalUnlock(block);
    GlobalFree(block);
}

TEST_F(MemoryTest, LockedOrFixedBlocksGrowOnlyWhenAllowedToMove) {
    for (UINT kind : {UINT(GMEM_MOVEABLE), UINT(GMEM_FIXED)}) {
        SCOPED_TRACE(kind);
        HGLOBAL block = GlobalAlloc(kind | GMEM_ZEROINIT, 8);
        auto *bytes = static_cast<unsigned char *>(GlobalLock(block));
        ASSERT_NE(bytes, nullptr);
        std::memset(bytes, 0x11, 8);

        // Without GMEM_MOVEABLE the block may not change its address while it is locked or fixed,
        // so the growth is refused and bytes stays valid.
        EXPECT_EQ(GlobalReAlloc(block, 4096, GMEM_ZEROINIT), nullptr);
        EXPECT_EQ(GlobalSize(block), 8u);
        EXPECT_TRUE(allBytesAre(bytes, 8, 0x11));  // the address handed out is still good

        // The flag permits the move even now. The old pointer may be stale afterwards, which is
        // why the address is fetched again before the contents are checked.
        ASSERT_EQ(GlobalReAlloc(block, 4096, GMEM_MOVEABLE | GMEM_ZEROINIT), block);
        GlobalUnlock(block);
        bytes = static_cast<unsigned char *>(GlobalLock(block));
        EXPECT_TRUE(allBytesAre(bytes, 8, 0x11));
        EXPECT_TRUE(allBytesAre(bytes + 8, 4088, 0));
        GlobalUnlock(block);
        GlobalFree(block);
    }
}

TEST_F(MemoryTest, FailedAllocationsLeaveEverythingIntact) {
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, 16);
    ASSERT_NE(block, nullptr);
    std::memset(GlobalLock(block), 0x42, 16);
    GlobalUnlock(block);
    const size_t live = ZpLiveGlobalBlocks();

    // An argument of 1 lets one allocation through and makes the next one fail.
    ZpFailGlobalAllocAfter(1);
    HGLOBAL second = GlobalAlloc(GMEM_MOVEABLE, 16);  // the one allowed call
    EXPECT_NE(second, nullptr);
    // A resize counts as an allocation for the hook. Its failure must leave the old block with its
    // size and contents.
    EXPECT_EQ(GlobalReAlloc(block, 1 << 20, GMEM_MOVEABLE), nullptr);  // the failing one
    EXPECT_EQ(GlobalSize(block), 16u);
    EXPECT_TRUE(allBytesAre(GlobalLock(block), 16, 0x42));
    GlobalUnlock(block);
    HGLOBAL third = GlobalAlloc(GMEM_MOVEABLE, 16);  // the hook fired once and is off
    EXPECT_NE(third, nullptr);
    // The blocks second and third were added; the failed resize neither added nor lost one.
    EXPECT_EQ(ZpLiveGlobalBlocks(), live + 2);

    // Sizes no allocator can serve fail the same way, without a crash.
    for (SIZE_T absurd : {SIZE_T(-1), SIZE_T(-1) / 2, SIZE_T(1) << 40}) {
        // The largest of these sizes would wrap round to a small number if anything were added to
        // it, and a block far too short could then be handed out.
        EXPECT_EQ(GlobalAlloc(GHND, absurd), nullptr);
        EXPECT_EQ(GlobalReAlloc(block, absurd, GMEM_MOVEABLE), nullptr);
        EXPECT_EQ(LocalAlloc(LPTR, absurd), nullptr);
        EXPECT_EQ(HeapAlloc(GetProcessHeap(), 0, absurd), nullptr);
    }
    EXPECT_EQ(GlobalSize(block), 16u);
    for (HGLOBAL each : {block, second, third}) GlobalFree(each);
}

TEST_F(MemoryTest, ZeroSizedBlocksAreUsableHandles) {
    HGLOBAL block = GlobalAlloc(GHND, 0);
    // Null means failure, so an empty block still needs a handle, and locking it gives a non-null
    // address.
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(GlobalSize(block), 0u);
    EXPECT_NE(GlobalLock(block), nullptr);
    GlobalUnlock(block);
    // The empty block can grow later, and all 10 bytes count as added, so they are zeroed.
    ASSERT_EQ(GlobalReAlloc(block, 10, GMEM_MOVEABLE | GMEM_ZEROINIT), block);
    EXPECT_TRUE(allBytesAre(GlobalLock(block), 10, 0));
    GlobalUnlock(block);
    EXPECT_EQ(GlobalFree(block), nullptr);

    void *local = LocalAlloc(LPTR, 0);
    EXPECT_NE(local, nullptr);
    EXPECT_EQ(LocalFree(local), nullptr);
}

TEST_F(MemoryTest, LocalAndHeapBlocksAreZeroedOnRequestAndFreedOnce) {
    HLOCAL local = LocalAlloc(LPTR, 64);
    ASSERT_NE(local, nullptr);
    EXPECT_TRUE(allBytesAre(local, 64, 0));
    EXPECT_EQ(LocalFree(local), nullptr);
    EXPECT_EQ(LocalFree(local), local);  // second free refused

    HANDLE heap = GetProcessHeap();
    ASSERT_NE(heap, nullptr);
    EXPECT_EQ(GetProcessHeap(), heap);
    void *memory = HeapAlloc(heap, HEAP_ZERO_MEMORY, 264);
    ASSERT_NE(memory, nullptr);
    EXPECT_TRUE(allBytesAre(memory, 264, 0));
    // The refusal leaves the heap block alive, which the successful HeapFree further down relies
    // on.
    EXPECT_EQ(LocalFree(memory), memory);  // not a local block
    int notOurs = 0;
    EXPECT_EQ(HeapFree(heap, 0, &notOurs), 0);
    // Only the handle from GetProcessHeap is accepted as a heap.
    EXPECT_EQ(HeapAlloc(reinterpret_cast<HANDLE>(&notOurs), 0, 8), nullptr);
    EXPECT_NE(HeapFree(heap, 0, memory), 0);
    // HeapFree reports success as non-zero, the reverse of LocalFree, so 0 here means that the
    // second free was refused.
    EXPECT_EQ(HeapFree(heap, 0, memory), 0);
}

TEST_F(MemoryTest, LocalFaultHookCoversLocalAndHeapAllocations) {
    ZpFailLocalAllocAfter(1);
    HLOCAL first = LocalAlloc(LMEM_FIXED, 8);
    EXPECT_NE(first, nullptr);
    // Local and heap calls draw on one count: the LocalAlloc above used the allowed call, so this
    // one fails and the hook turns itself off.
    EXPECT_EQ(HeapAlloc(GetProcessHeap(), 0, 8), nullptr);
    void *after = HeapAlloc(GetProcessHeap(), 0, 8);
    EXPECT_NE(after, nullptr);
    LocalFree(first);
    HeapFree(GetProcessHeap(), 0, after);

    // An argument of 0 makes the very next allocation fail.
    ZpFailLocalAllocAfter(0);
    EXPECT_EQ(LocalAlloc(LPTR, 8), nullptr);
}

TEST_F(MemoryTest, ConcurrentUseKeepsTheTableConsistent) {
    const size_t before = ZpLiveGlobalBlocks();
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t) {
        // The counter t is captured by value, because the loop changes it while the threads run.
        threads.emplace_back([t] {
            for (int i = 0; i < 500; ++i) {
                HGLOBAL block = GlobalAlloc(GHND, size_t(16 + i % 64));
                auto *bytes = static_cast<unsigned char *>(GlobalLock(block));
                if (bytes == nullptr) return;
                bytes[0] = static_cast<unsigned char>(t);
                GlobalUnlock(block);
                // Sizes start between 16 and 79 bytes, so this resize grows the block while other
                // threads allocate and free.
                GlobalReAlloc(block, 256, GMEM_MOVEABLE);
                void *local = LocalAlloc(LPTR, 32);
                LocalFree(local);
                GlobalFree(block);
            }
        });
    }
    for (std::thread &thread : threads) thread.join();
    // Read only after every join. A lost or doubled update among the 4000 rounds would show as a
    // different count.
    EXPECT_EQ(ZpLiveGlobalBlocks(), before);
}

// The memory limit: every service's blocks count against it, a request past
// it fails as when memory runs out, and what is freed may be had again.
TEST_F(MemoryTest, MemoryLimitRefusesBlocksPastItAndTakesBackWhatIsFreed) {
    EXPECT_EQ(ZpMemoryLimit(), ZP_DEFAULT_MEMORY_LIMIT);
    const uint64_t base = ZpMemoryInUse();
    // The limit is set relative to what is already in use, leaving exactly 1000 bytes to spend.
    ZpSetMemoryLimit(base + 1000);
    // Lambdas without captures convert to plain function pointers, so one sequence of checks can
    // serve all three allocators.
    struct Service {
        const char *name;
        void *(*allocate)(size_t);
        void (*free)(void *);
    };
    const Service services[] = {
        {"global", [](size_t n) -> void * { return GlobalAlloc(GHND, n); }, [](void *b) { GlobalFree(b); }},
        {"local", [](size_t n) -> void * { return LocalAlloc(LPTR, n); }, [](void *b) { LocalFree(b); }},
        {"heap", [](size_t n) { return HeapAlloc(GetProcessHeap(), 0, n); },
         [](void *b) { HeapFree(GetProcessHeap(), 0, b); }},
    };
    for (const Service &service : services) {
        SCOPED_TRACE(service.name);
        void *first = service.allocate(600);
        ASSERT_NE(first, nullptr);
        // Usage grows by the size asked for, with no overhead added, so the sums below are exact.
        EXPECT_EQ(ZpMemoryInUse(), base + 600);
        // 600 + 401 is 1001, one byte too many; the 400 that follows reaches 1000 exactly and is
        // allowed.
        EXPECT_EQ(service.allocate(401), nullptr) << "past the limit";
        void *second = service.allocate(400);
        EXPECT_NE(second, nullptr) << "up to the limit";
        service.free(first);
        service.free(second);
        EXPECT_EQ(ZpMemoryInUse(), base);
    }
    // Growing a block counts the new size while the old one is still held.
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, 400);
    ASSERT_NE(block, nullptr);
    // 400 + 700 is 1100 and is refused, although 700 alone would fit. The later 400 + 600 just
    // reaches the limit.
    EXPECT_EQ(GlobalReAlloc(block, 700, GMEM_MOVEABLE), nullptr);
    EXPECT_EQ(GlobalSize(block), 400u) << "a refused growth keeps the block";
    EXPECT_EQ(GlobalReAlloc(block, 600, GMEM_MOVEABLE), block);
    GlobalFree(block);
    EXPECT_EQ(ZpMemoryInUse(), base);
    // Zero stands for the default limit, not for a limit of no bytes.
    ZpSetMemoryLimit(0);
    EXPECT_EQ(ZpMemoryLimit(), ZP_DEFAULT_MEMORY_LIMIT);
}

}  // namespace
