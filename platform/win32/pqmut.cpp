// The option utility on Windows (pqmut.dll): one global set of numbered
// options, held in this DLL. The set's handle is a number that is never used
// again once the set is cleared, so a stale handle finds nothing.
#include <cstring>
#include <map>
#include <mutex>
#include <new>
#include <vector>

#include "zplatform/optutil.h"

namespace {

constexpr LONG kNoSet = 1;
constexpr LONG kNoOption = 2;
constexpr LONG kBufferTooSmall = 3;
constexpr LONG kBadArgument = 4;
constexpr LONG kOutOfMemory = 5;

struct GlobalSet {
    std::mutex mutex;
    uintptr_t handle = 0;  // 0 while there is no set
    uintptr_t lastHandle = 0;
    std::map<DWORD, std::vector<unsigned char>> options;
};

GlobalSet &Global() {
    static GlobalSet set;
    return set;
}

// Handles count up in steps of 4 from an odd base, so they never look like
// null or like an address.
constexpr uintptr_t kHandleBase = 0x5A0001;

}  // namespace

extern "C" {

HANDLE WINAPI UTGetGlobalOptionSet(void) {
    GlobalSet &global = Global();
    std::lock_guard lock(global.mutex);
    return reinterpret_cast<HANDLE>(global.handle);
}

LONG WINAPI UTGetOption(HANDLE set, DWORD option, void *buffer, DWORD *size) {
    if (size == nullptr) return kBadArgument;
    GlobalSet &global = Global();
    std::lock_guard lock(global.mutex);
    if (global.handle == 0 || reinterpret_cast<uintptr_t>(set) != global.handle) return kNoSet;
    const auto value = global.options.find(option);
    if (value == global.options.end()) return kNoOption;
    const DWORD needed = DWORD(value->second.size());
    if (needed > *size || (buffer == nullptr && needed != 0)) {
        *size = needed;
        return kBufferTooSmall;
    }
    if (needed != 0) std::memcpy(buffer, value->second.data(), needed);
    *size = needed;
    return 0;
}

LONG WINAPI UTSetOption(DWORD option, const void *data, DWORD size) {
    if (data == nullptr && size != 0) return kBadArgument;
    GlobalSet &global = Global();
    std::lock_guard lock(global.mutex);
    try {
        const auto *bytes = static_cast<const unsigned char *>(data);
        global.options[option].assign(bytes, bytes + size);
    } catch (const std::bad_alloc &) {
        return kOutOfMemory;
    }
    if (global.handle == 0) {
        global.lastHandle = global.lastHandle == 0 ? kHandleBase : global.lastHandle + 4;
        global.handle = global.lastHandle;
    }
    return 0;
}

void WINAPI UTClearOptions(void) {
    GlobalSet &global = Global();
    std::lock_guard lock(global.mutex);
    global.options.clear();
    global.handle = 0;
}

}  // extern "C"
