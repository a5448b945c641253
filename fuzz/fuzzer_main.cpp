// The libFuzzer entry of one target of targets.h, chosen when it is built
// (ZARED_FUZZ_TARGET names the function).
#include "targets.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) { return ZARED_FUZZ_TARGET(data, size); }
