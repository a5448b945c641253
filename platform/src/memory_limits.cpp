#include "memory_limits.h"

#include <cstdlib>

namespace zp {

void FreeDeleter::operator()(void *memory) const { std::free(memory); }

Bytes allocateBytes(size_t size, bool zeroed) {
    if (size > kLargestAllocation) return nullptr;
    const size_t real = size == 0 ? 1 : size;
    void *memory = zeroed ? std::calloc(1, real) : std::malloc(real);
    return Bytes(static_cast<unsigned char *>(memory));
}

}  // namespace zp
