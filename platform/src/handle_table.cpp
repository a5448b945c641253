#include "handle_table.h"

#include <new>

namespace zp {
namespace {

// Layout of a handle value: slot + 1 in the upper bits, the slot's
// generation, then a tag byte whose upper nibble marks the value as ours.
// 64-bit handles: slot + 1 in the upper 32 bits and a 24-bit generation.
// 32-bit handles (WebAssembly): slot + 1 in the upper 16 bits and an 8-bit
// generation, so at most 65535 objects live at once.
constexpr bool kWideHandles = sizeof(uintptr_t) >= 8;
constexpr unsigned kSlotShift = kWideHandles ? 32 : 16;
constexpr uint64_t kTagMark = 0xA0;
constexpr uint64_t kGenerationMask = kWideHandles ? 0xFFFFFF : 0xFF;
// Slot numbers stay below the largest slot + 1 the handle holds.
constexpr size_t kMaxSlots = kWideHandles ? size_t(1) << 31 : 0xFFFF;

HANDLE encode(size_t slot, uint32_t generation, Kind kind) {
    const uint64_t value = (uint64_t(slot + 1) << kSlotShift) | ((uint64_t(generation) & kGenerationMask) << 8) |
                           kTagMark | uint64_t(kind);
    return reinterpret_cast<HANDLE>(uintptr_t(value));
}

}  // namespace

HandleTable &HandleTable::instance() {
    // Never destroyed on purpose (see the header).
    static HandleTable *table = new HandleTable;
    return *table;
}

bool HandleTable::decode(HANDLE handle, Decoded &decoded) {
    const uint64_t value = uint64_t(reinterpret_cast<uintptr_t>(handle));
    if ((value & 0xF0) != kTagMark) return false;
    const uint64_t slotPlusOne = value >> kSlotShift;
    if (slotPlusOne == 0) return false;
    decoded.slot = size_t(slotPlusOne - 1);
    decoded.generation = uint32_t((value >> 8) & kGenerationMask);
    decoded.kind = Kind(value & 0x0F);
    return true;
}

HANDLE HandleTable::insert(std::unique_ptr<Object> object) {
    if (object == nullptr) return nullptr;
    const Kind kind = object->kind();
    size_t slot;
    if (!freeSlots_.empty()) {
        slot = freeSlots_.front();
        freeSlots_.pop_front();
    } else {
        if (slots_.size() >= kMaxSlots) return nullptr;
        try {
            slots_.emplace_back();
        } catch (const std::bad_alloc &) {
            return nullptr;
        }
        slot = slots_.size() - 1;
    }
    slots_[slot].object = std::move(object);
    return encode(slot, slots_[slot].generation, kind);
}

Object *HandleTable::find(HANDLE handle, Kind kind) {
    Decoded decoded{};
    if (!decode(handle, decoded) || decoded.kind != kind || decoded.slot >= slots_.size()) return nullptr;
    Slot &slot = slots_[decoded.slot];
    if ((slot.generation & kGenerationMask) != decoded.generation || slot.object == nullptr) return nullptr;
    if (slot.object->kind() != kind) return nullptr;
    return slot.object.get();
}

std::unique_ptr<Object> HandleTable::remove(HANDLE handle, Kind kind) {
    if (find(handle, kind) == nullptr) return nullptr;
    Decoded decoded{};
    decode(handle, decoded);
    Slot &slot = slots_[decoded.slot];
    std::unique_ptr<Object> object = std::move(slot.object);
    // A new generation makes every copy of the old handle stale.
    slot.generation = (slot.generation + 1) & uint32_t(kGenerationMask);
    try {
        freeSlots_.push_back(decoded.slot);
    } catch (const std::bad_alloc &) {
        // The slot is simply not reused.
    }
    return object;
}

size_t HandleTable::liveCount(Kind kind) const {
    size_t count = 0;
    for (const Slot &slot : slots_)
        if (slot.object != nullptr && slot.object->kind() == kind) ++count;
    return count;
}

}  // namespace zp
