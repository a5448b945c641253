// What the test hooks (qzgdi/testing.h) currently ask of the library.
#pragma once

#include <atomic>
#include <cstdint>
#include <optional>
#include <string_view>

namespace qzgdi::detail {

struct InjectedError {
    int16_t code;
    int16_t operation;
};

int32_t LibraryVersion();
// True once after FailNextDeviceCreation.
bool TakeDeviceCreationFailure();
int16_t ForcedOpenOutputResult();
int16_t ForcedCloseOutputResult();
bool FileOpenModeFails(int32_t mode);
// Whether any error is waiting to be injected: asked after every call, so
// it is a plain load here, and the list is consulted only when it is set.
extern std::atomic<bool> gAnyInjection;
inline bool AnyInjection() { return gAnyInjection.load(std::memory_order_relaxed); }
// Counts one call of `operation` (its trace name); the error to leave pending after it, if any.
std::optional<InjectedError> InjectedErrorAfter(std::string_view operation);

}  // namespace qzgdi::detail
