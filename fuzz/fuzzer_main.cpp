// The libFuzzer entry of one target of targets.h, chosen when it is built
// (ZARED_FUZZ_TARGET names the function).
#include "targets.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) { return ZARED_FUZZ_TARGET(data, size); }

// The leak checker cannot follow fontconfig's patterns (their values hang on
// offsets, not pointers), so what fontconfig allocates for Cairo's font
// lookups looks lost while it is still held, and is freed when the caches are
// released at exit. Leaks of our own code and of Cairo's are still reported.
extern "C" __attribute__((visibility("default"))) const char *__lsan_default_suppressions() {
    return "leak:libfontconfig.so\n";
}
