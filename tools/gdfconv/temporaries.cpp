// The registry of temporaries, common to both systems; the handlers and the
// private folder are in temporaries_posix.cpp and temporaries_win32.cpp.
#include "temporaries.h"

#include <array>
#include <atomic>
#include <cstring>

#include "temporaries_registry.h"

namespace gdfconv {
namespace {

// A handler may only read plain memory: fixed slots, each a path and a
// state that says whether the path is complete. Every member is given its
// value, so the table is constant-initialised (zero pages the program never
// touches until a slot is used) rather than written, page by page, at start.
constexpr int kSlots = 2048;
constexpr size_t kPathSize = 4096;
enum SlotState : int { kFree = 0, kClaimed = 1, kFile = 2, kFolder = 3 };

struct Slot {
    std::atomic<int> state{kFree};
    char path[kPathSize] = {};
};
std::array<Slot, kSlots> slots;
std::atomic<bool> stopRequested{false};

int Claim(const std::string &path, int state) {
    if (path.empty() || path.size() >= kPathSize) return -1;
    for (int i = 0; i < kSlots; ++i) {
        int expected = kFree;
        if (!slots[size_t(i)].state.compare_exchange_strong(expected, kClaimed)) continue;
        std::memcpy(slots[size_t(i)].path, path.c_str(), path.size() + 1);
        slots[size_t(i)].state = state;
        return i;
    }
    return -1; // more temporaries than slots: still removed at the end, only not on a signal
}

}  // namespace

namespace registry {

bool RemoveRegistered() {
    bool removed = true;
    // Files first, then the folders that held them.
    for (int pass : {kFile, kFolder})
        for (auto &slot : slots)
            if (slot.state.load() == pass &&
                !(pass == kFile ? RemoveFileNamed(slot.path) : RemoveFolderNamed(slot.path)))
                removed = false; // on Windows a file still open: tried again
    return removed;
}

void RequestStop() { stopRequested = true; }

}  // namespace registry

bool StopRequested() { return stopRequested.load(); }

Temporary::Temporary(const std::string &path, Kind kind)
    : path_(path), kind_(kind), slot_(Claim(path, kind == Kind::File ? kFile : kFolder)) {}

Temporary::~Temporary() {
    if (path_.empty()) return;
    if (kind_ == Kind::File) registry::RemoveFileNamed(path_.c_str());
    else registry::RemoveFolderNamed(path_.c_str());
    Release();
}

Temporary::Temporary(Temporary &&other) noexcept : path_(std::move(other.path_)), kind_(other.kind_), slot_(other.slot_) {
    other.path_.clear();
    other.slot_ = -1;
}

Temporary &Temporary::operator=(Temporary &&other) noexcept {
    if (this != &other) {
        this->~Temporary();
        path_ = std::move(other.path_);
        kind_ = other.kind_;
        slot_ = other.slot_;
        other.path_.clear();
        other.slot_ = -1;
    }
    return *this;
}

void Temporary::Keep() {
    Release();
    path_.clear();
}

void Temporary::Release() {
    if (slot_ >= 0) slots[size_t(slot_)].state = kFree;
    slot_ = -1;
}

}  // namespace gdfconv
