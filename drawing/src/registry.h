// A table of live handles: what the C interface hands out is the address of an
// object owned here, so a null, stale or foreign handle is found out instead of
// being followed.
//
// Every call of the filter looks its device or file up, so a lookup takes no
// lock: beside the map that owns the objects, the live handles stand in an
// open-addressed table of atomic slots, which a lookup probes. The table is
// changed under the lock only; a lookup that does not find its handle there
// (a table being tidied, or a handle that is not live) asks the map under the
// lock, so it never answers wrongly. A removed handle is struck from the
// table before its object goes. Tables outgrown stay until the registry goes,
// as a lookup may still be probing one; each is half the next, so they hold
// at most as many slots again as the current one.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <unordered_map>
#include <vector>

namespace qzgdi::detail {

template <class T>
class Registry {
public:
    Registry() = default;
    Registry(const Registry &) = delete;
    Registry &operator=(const Registry &) = delete;

    // May throw std::bad_alloc; nothing is added then.
    T *Add(std::unique_ptr<T> item) {
        T *handle = item.get();
        std::lock_guard lock(mutex_);
        PrepareSlot();
        items_.emplace(handle, std::move(item));
        Insert(*table_.load(std::memory_order_relaxed), Key(handle));
        ++live_;
        return handle;
    }

    T *Find(const void *handle) const {
        if (T *item = FindListed(handle)) return item;
        return handle != nullptr ? Search(handle) : nullptr;
    }

    // The table alone: null when the handle is not live, and now and then
    // (while the table is tidied) when it is. For fast paths that go on to
    // Find when this gives nothing.
    T *FindListed(const void *handle) const {
        const Table *table = table_.load(std::memory_order_acquire);
        if (table == nullptr || handle == nullptr) return nullptr;
        const uintptr_t key = Key(handle);
        for (size_t slot = table->SlotOf(key);; slot = (slot + 1) & table->mask) {
            const uintptr_t held = table->slots[slot].load(std::memory_order_acquire);
            if (held == key) return static_cast<T *>(const_cast<void *>(handle));
            if (held == kFree) return nullptr;
        }
    }

    // The caller destroys what it gets back, outside the lock.
    std::unique_ptr<T> Remove(const void *handle) {
        if (handle == nullptr) return nullptr;
        std::lock_guard lock(mutex_);
        auto found = items_.find(handle);
        if (found == items_.end()) return nullptr;
        std::unique_ptr<T> item = std::move(found->second);
        items_.erase(found);
        const uintptr_t key = Key(handle);
        for (const std::unique_ptr<Table> &table : tables_) Strike(*table, key);
        --live_, ++struck_;
        return item;
    }

private:
    static constexpr uintptr_t kFree = 0;    // never held since the table was tidied
    static constexpr uintptr_t kStruck = 1;  // held a handle that was removed
    static constexpr size_t kFirstSlots = 64;

    struct Table {
        explicit Table(size_t count) : mask(count - 1), slots(new std::atomic<uintptr_t>[count]) {
            for (size_t i = 0; i < count; ++i) slots[i].store(kFree, std::memory_order_relaxed);
        }
        size_t SlotOf(uintptr_t key) const { return size_t((uint64_t(key) * 0x9E3779B97F4A7C15ull) >> 17) & mask; }
        size_t mask;
        std::unique_ptr<std::atomic<uintptr_t>[]> slots;
    };

    // Objects are at least 2-byte aligned, so no handle is 0 or 1.
    static uintptr_t Key(const void *handle) { return reinterpret_cast<uintptr_t>(handle); }

    // The search of the map, under the lock: for handles not in the table.
    // Out of line, so that a lookup finding its handle stays a few loads.
#if defined(__GNUC__)
    __attribute__((noinline))
#endif
    T *Search(const void *handle) const {
        std::lock_guard lock(mutex_);
        auto found = items_.find(handle);
        return found == items_.end() ? nullptr : found->second.get();
    }

    static void Insert(Table &table, uintptr_t key) {
        size_t slot = table.SlotOf(key);
        while (table.slots[slot].load(std::memory_order_relaxed) > kStruck) slot = (slot + 1) & table.mask;
        table.slots[slot].store(key, std::memory_order_release);
    }

    static void Strike(Table &table, uintptr_t key) {
        for (size_t slot = table.SlotOf(key);; slot = (slot + 1) & table.mask) {
            const uintptr_t held = table.slots[slot].load(std::memory_order_relaxed);
            if (held == key) table.slots[slot].store(kStruck, std::memory_order_release);
            if (held == kFree) return;
        }
    }

    // Room for one more handle in the current table, which is kept at most
    // half full counting struck slots: tidied in place while it is large
    // enough for the live handles, else replaced by one twice as large.
    void PrepareSlot() {
        Table *table = table_.load(std::memory_order_relaxed);
        if (table != nullptr && (live_ + struck_ + 1) * 2 <= table->mask + 1) return;
        if (table != nullptr && (live_ + 1) * 4 <= table->mask + 1) {
            for (size_t i = 0; i <= table->mask; ++i) table->slots[i].store(kFree, std::memory_order_release);
        } else {
            size_t count = table != nullptr ? (table->mask + 1) * 2 : kFirstSlots;
            while ((live_ + 1) * 4 > count) count *= 2;
            tables_.reserve(tables_.size() + 1);
            tables_.push_back(std::make_unique<Table>(count));
            table = tables_.back().get();
        }
        for (const auto &entry : items_) Insert(*table, Key(entry.first));
        struck_ = 0;
        table_.store(table, std::memory_order_release);
    }

    mutable std::mutex mutex_;
    std::unordered_map<const void *, std::unique_ptr<T>> items_;
    std::vector<std::unique_ptr<Table>> tables_;  // every table made, the current one last
    std::atomic<Table *> table_{nullptr};
    size_t live_ = 0;
    size_t struck_ = 0;  // struck slots in the current table
};

}  // namespace qzgdi::detail
