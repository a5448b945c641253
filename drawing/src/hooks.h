// What the test hooks (qzgdi/testing.h) currently ask of the library.
#pragma once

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
// Counts one call of `operation` (its trace name); the error to leave pending after it, if any.
std::optional<InjectedError> InjectedErrorAfter(std::string_view operation);

}  // namespace qzgdi::detail
