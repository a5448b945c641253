// A table of live handles: what the C interface hands out is the address of an
// object owned here, so a null, stale or foreign handle is found out instead of
// being followed.
#pragma once

#include <array>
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

    // The filter asks for the same few devices and files on every call: each
    // thread remembers the last ones it found until one of their stripe is
    // removed. Removals elsewhere (other conversions of the process closing
    // their own files) touch other stripes, so a thread seldom takes the lock.
    T *Find(const void *handle) const {
        if (handle == nullptr) return nullptr;
        thread_local std::array<LastFound, kRemembered> recent;
        thread_local size_t oldest = 0;
        const std::atomic<uint64_t> &removals = stripes_[StripeOf(handle)].removals;
        for (const LastFound &last : recent)
            if (last.registry == this && last.handle == handle &&
                last.removals == removals.load(std::memory_order_acquire))
                return last.item;
        std::lock_guard lock(mutex_);
        auto found = items_.find(handle);
        if (found == items_.end()) return nullptr;  // a miss is not kept: the address may be added later
        LastFound &kept = recent[oldest];
        oldest = (oldest + 1) % kRemembered;
        kept = {this, handle, removals.load(std::memory_order_relaxed), found->second.get()};
        return kept.item;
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
        stripes_[StripeOf(handle)].removals.fetch_add(1, std::memory_order_release);
        return item;
    }

private:
    static constexpr size_t kRemembered = 4;
    static constexpr size_t kStripes = 64;
    struct LastFound {
        const Registry *registry = nullptr;
        const void *handle = nullptr;
        uint64_t removals = 0;
        T *item = nullptr;
    };
    // Each on a cache line of its own: a removal makes no other stripe's
    // readers fetch the line again.
    struct alignas(64) Stripe {
        std::atomic<uint64_t> removals{0};
    };
    static size_t StripeOf(const void *handle) {
        const auto address = reinterpret_cast<uintptr_t>(handle);
        return size_t((address >> 4) ^ (address >> 10)) % kStripes;
    }

    mutable std::mutex mutex_;
    std::array<Stripe, kStripes> stripes_{};  // counts removals per stripe of handles
    std::unordered_map<const void *, std::unique_ptr<T>> items_;
};

}  // namespace qzgdi::detail
