// The option utility: one global set of numbered options, held in memory
// behind a handle of the handle table.
#include "handle_table.h"
#include "zplatform/optutil.h"

#include <cstring>
#include <map>
#include <vector>

namespace zp {
namespace {

// Stores options as byte vectors keyed by number, in one set created by the first successful
// UTSetOption. Until then, and again after UTClearOptions, UTGetGlobalOptionSet returns null.
// Readers pass that handle to UTGetOption, while UTSetOption works on the global set directly. The
// set is reached only inside withTable, so it cannot change while a value is being copied out.
struct OptionSet final : Object {
    static constexpr Kind kKind = Kind::OptionSet;
    Kind kind() const override { return kKind; }
    std::map<DWORD, std::vector<unsigned char>> options;
};

// Guarded by the handle table's mutex.
HANDLE globalSet = nullptr;

constexpr LONG kNoSet = 1;
constexpr LONG kNoOption = 2;
constexpr LONG kBufferTooSmall = 3;
constexpr LONG kBadArgument = 4;
constexpr LONG kOutOfMemory = 5;

}  // namespace
}  // namespace zp

using zp::OptionSet;

extern "C" {

HANDLE UTGetGlobalOptionSet(void) {
    return zp::guarded(HANDLE(nullptr), [&]() -> HANDLE {
        return zp::withTable([](zp::HandleTable &) { return zp::globalSet; });
    });
}

LONG UTGetOption(HANDLE set, DWORD option, void *buffer, DWORD *size) {
    return zp::guarded(zp::kOutOfMemory, [&]() -> LONG {
        if (size == nullptr) return zp::kBadArgument;
        return zp::withTable([&](zp::HandleTable &table) -> LONG {
            const OptionSet *found = set == zp::globalSet ? table.find<OptionSet>(set) : nullptr;
            if (found == nullptr) return zp::kNoSet;
            const auto value = found->options.find(option);
            if (value == found->options.end()) return zp::kNoOption;
            const DWORD needed = DWORD(value->second.size());
            // With 8 bytes stored and *size at 4, *size becomes 8 and kBufferTooSmall is returned,
            // so the caller can retry. A null buffer gets the same answer whatever *size says,
            // unless the stored value is empty.
            if (needed > *size || (buffer == nullptr && needed != 0)) {
                *size = needed;
                return zp::kBufferTooSmall;
            }
            // An empty vector may have a null data pointer, which memcpy must not be given even
            // for zero bytes.
            if (needed != 0) std::memcpy(buffer, value->second.data(), needed);
            *size = needed;
            return 0;
        });
    });
}

LONG UTSetOption(DWORD option, const void *data, DWORD size) {
    return zp::guarded(zp::kOutOfMemory, [&]() -> LONG {
        // Null data with size 0 is accepted and stores an empty value, which UTGetOption reports
        // as present, not as kNoOption.
        if (data == nullptr && size != 0) return zp::kBadArgument;
        return zp::withTable([&](zp::HandleTable &table) -> LONG {
            try {
                OptionSet *set = table.find<OptionSet>(zp::globalSet);
                if (set == nullptr) {
                    zp::globalSet = table.insert(std::make_unique<OptionSet>());
                    set = table.find<OptionSet>(zp::globalSet);
                    if (set == nullptr) return zp::kOutOfMemory;
                }
                const auto *bytes = static_cast<const unsigned char *>(data);
                // Replaces the whole earlier value, so a shorter one leaves no old tail.
                set->options[option].assign(bytes, bytes + size);
                return 0;
            } catch (const std::bad_alloc &) {
                return zp::kOutOfMemory;
            }
        });
    });
}

void UTClearOptions(void) {
    zp::guarded([&] {
        zp::withTable([](zp::HandleTable &table) {
            table.remove(zp::globalSet, zp::Kind::OptionSet);
            zp::globalSet = nullptr;
        });
    });
}

}  // extern "C"
