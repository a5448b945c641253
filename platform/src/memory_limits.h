// Shared rules for raw allocations of the memory services.
#pragma once

#include <cstddef>
#include <memory>

namespace zp {

// Larger requests are refused outright: no caller of a 32-bit service needs
// them, and refusing keeps absurd sizes away from the allocator.
constexpr size_t kLargestAllocation = 0x7FFFFFFF;

// Frees a block and gives back what it counted against the memory limit.
struct FreeDeleter {
    size_t charged = 0;
    void operator()(void *memory) const;
};
using Bytes = std::unique_ptr<unsigned char[], FreeDeleter>;

// At least one byte is always allocated, so a zero-sized block still has an
// address. Null when refused, past the memory limit or out of memory.
Bytes allocateBytes(size_t size, bool zeroed);

// One-shot fault injection: counts successful calls down to the one that fails.
class FaultCountdown {
public:
    void arm(int skip) { remaining_ = skip < 0 ? -1 : skip; }
    // True when this call is the one to fail (and disarms).
    bool failNow() {
        if (remaining_ != 0) return false;
        remaining_ = -1;
        return true;
    }
    void succeeded() {
        if (remaining_ > 0) --remaining_;
    }

private:
    int remaining_ = -1;
};

}  // namespace zp
