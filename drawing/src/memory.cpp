// The memory limit of conversions: the recordings this library makes count
// against the platform's limit, with the platform's memory blocks, so a
// picture that would need more stops growing where the limit is reached (the
// call that needed the bytes is not recorded and reports no memory).
#include "qzgdi/dl.h"
#include "zplatform/memory.h"
#include "zrecording/recording.h"

namespace {

bool Charge(size_t bytes) { return ZpChargeMemory(bytes) != 0; }
void Release(size_t bytes) { ZpReleaseMemory(bytes); }

// Set when the library is loaded, before any recording exists.
[[maybe_unused]] const bool accountSet = [] {
    qzgdi::SetMemoryAccount({&Charge, &Release});
    return true;
}();

}  // namespace

extern "C" {

void DlSetMemoryLimit(uint64_t bytes) { ZpSetMemoryLimit(bytes); }
uint64_t DlMemoryLimit(void) { return ZpMemoryLimit(); }

}  // extern "C"
