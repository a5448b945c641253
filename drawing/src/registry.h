// A table of live handles: what the C interface hands out is the address of an
// object owned here, so a null, stale or foreign handle is found out instead of
// being followed.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <unordered_map>

namespace qzgdi::detail {

template <class T>
class Registry {
public:
    T *Add(std::unique_ptr<T> item) {
        T *handle = item.get();
        std::lock_guard lock(mutex_);
        items_.emplace(handle, std::move(item));
        return handle;
    }

    // The filter asks for the same device and file on every call: each
    // thread remembers the last one it found until anything is removed. The
    // search itself is out of line, so that a call finding its handle there
    // costs a few loads and compares.
    T *Find(const void *handle) const {
        const LastFound &last = lastFound_;
        if (last.registry == this && last.handle == handle && handle != nullptr &&
            last.generation == generation_.load(std::memory_order_acquire))
            return last.item;
        return Search(handle);
    }

    template <class Visit>
    void ForEach(Visit &&visit) const {
        std::lock_guard lock(mutex_);
        for (const auto &entry : items_) visit(*entry.second);
    }

    // The caller destroys what it gets back, outside the lock.
    std::unique_ptr<T> Remove(const void *handle) {
        if (handle == nullptr) return nullptr;
        std::lock_guard lock(mutex_);
        auto found = items_.find(handle);
        if (found == items_.end()) return nullptr;
        std::unique_ptr<T> item = std::move(found->second);
        items_.erase(found);
        generation_.fetch_add(1, std::memory_order_release);
        return item;
    }

private:
    struct LastFound {
        const Registry *registry = nullptr;
        const void *handle = nullptr;
        uint64_t generation = 0;
        T *item = nullptr;
    };

#if defined(__GNUC__)
    __attribute__((noinline))
#endif
    T *Search(const void *handle) const {
        if (handle == nullptr) return nullptr;
        std::lock_guard lock(mutex_);
        auto found = items_.find(handle);
        if (found == items_.end()) return nullptr;  // a miss is not kept: the address may be added later
        lastFound_ = {this, handle, generation_.load(std::memory_order_relaxed), found->second.get()};
        return found->second.get();
    }

    static thread_local LastFound lastFound_;

    mutable std::mutex mutex_;
    std::atomic<uint64_t> generation_{0};  // counts removals
    std::unordered_map<const void *, std::unique_ptr<T>> items_;
};

template <class T>
thread_local typename Registry<T>::LastFound Registry<T>::lastFound_;

}  // namespace qzgdi::detail
