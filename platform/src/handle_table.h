// The one table behind every handle this library gives out: global memory
// blocks, metafile objects, the option set, module instances and the process
// heap. A handle is an opaque value made of a slot number, the slot's
// generation and a kind tag, so a freed, stale or foreign handle is refused
// instead of being followed.
#pragma once

#include "boundary.h"
#include "zplatform/win32.h"

#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <vector>

namespace zp {

enum class Kind : uint8_t { GlobalBlock = 1, EnhMetafile, Metafile, OptionSet, Module, Heap };

struct Object {
    virtual ~Object() = default;
    virtual Kind kind() const = 0;
};

class HandleTable {
public:
    // Lives until the process ends: modules may still call in while the
    // program's static objects are being destroyed.
    static HandleTable &instance();

    // Every other member expects this mutex to be held by the caller.
    std::mutex &mutex() { return mutex_; }

    // Null when the table cannot grow.
    HANDLE insert(std::unique_ptr<Object> object);
    // The live object of that kind behind the handle, else null.
    Object *find(HANDLE handle, Kind kind);
    template <class T> T *find(HANDLE handle) { return static_cast<T *>(find(handle, T::kKind)); }
    // Takes the object out; null when the handle is not a live one of that kind.
    std::unique_ptr<Object> remove(HANDLE handle, Kind kind);
    size_t liveCount(Kind kind) const;

private:
    struct Slot {
        uint32_t generation = 0;
        std::unique_ptr<Object> object;
    };
    struct Decoded {
        size_t slot;
        uint32_t generation;
        Kind kind;
    };
    static bool decode(HANDLE handle, Decoded &decoded);

    std::mutex mutex_;
    std::vector<Slot> slots_;
    // Reused oldest first, so a stale handle stays detectable as long as possible.
    std::deque<size_t> freeSlots_;
};

// Runs f(table) with the table's mutex held.
template <class F> auto withTable(F &&f) {
    HandleTable &table = HandleTable::instance();
    std::lock_guard<std::mutex> guard(table.mutex());
    return f(table);
}

// withTable for the body of a C service: anything thrown gives `failure`.
template <class R, class F> R withTableOr(R failure, F &&f) noexcept {
    return guarded(failure, [&]() -> R { return withTable(f); });
}

}  // namespace zp
