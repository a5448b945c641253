// A table of live handles: what the C interface hands out is the address of an
// object owned here, so a null, stale or foreign handle is found out instead of
// being followed.
#pragma once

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

    T *Find(const void *handle) const {
        if (handle == nullptr) return nullptr;
        std::lock_guard lock(mutex_);
        auto found = items_.find(handle);
        return found == items_.end() ? nullptr : found->second.get();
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
        return item;
    }

private:
    mutable std::mutex mutex_;
    std::unordered_map<const void *, std::unique_ptr<T>> items_;
};

}  // namespace qzgdi::detail
