// The test hooks (compiled in test builds only). Process-wide on purpose: a test may set a hook and run the
// conversion on another thread. Plain values are atomics; the list of
// injected errors is guarded by a mutex, consulted only while it is non-empty.
#include "hooks.h"

#include "boundary.h"

#include <atomic>
#include <mutex>
#include <new>
#include <string>
#include <vector>

#include "qzgdi/testing.h"

namespace qzgdi::detail {
namespace {

// Test code stores its wishes through the DlTest functions at the end, and the library asks for
// them through the functions of qzgdi::detail. The forced version, results and file mode stay
// until overwritten or reset, while a device failure is used up by the first question. An injected
// error waits in the list until enough calls of its operation have passed.
struct Injection {
    std::string operation;
    InjectedError error;
    int skip;
};

std::atomic<int32_t> gVersion{DL_VERSION};
std::atomic<bool> gFailDevice{false};
std::atomic<int16_t> gOpenResult{0};
std::atomic<int16_t> gCloseResult{0};
std::atomic<int32_t> gFailMode{-1};

std::mutex &InjectionMutex() {
    static std::mutex mutex;
    return mutex;
}

std::vector<Injection> &Injections() {
    static std::vector<Injection> injections;
    return injections;
}

}  // namespace

// Stored here only with the mutex held, so it stays in step with the list.
std::atomic<bool> gAnyInjection{false};

int32_t LibraryVersion() { return gVersion.load(); }
// Reading and clearing are one atomic step, so two threads cannot both take the same failure.
bool TakeDeviceCreationFailure() { return gFailDevice.exchange(false); }
int16_t ForcedOpenOutputResult() { return gOpenResult.load(); }
int16_t ForcedCloseOutputResult() { return gCloseResult.load(); }
bool FileOpenModeFails(int32_t mode) { return gFailMode.load() == mode; }

std::optional<InjectedError> InjectedErrorAfter(std::string_view operation) {
    if (!gAnyInjection.load()) return std::nullopt;
    std::lock_guard lock(InjectionMutex());
    std::optional<InjectedError> fired;
    auto &list = Injections();
    // With skips 0 and 1 for one operation, the first call fires one entry and lowers the other to
    // 0, so the second call fires that. If two are ready at once, both are erased and the later
    // one's error is returned.
    for (auto it = list.begin(); it != list.end();) {
        if (it->operation != operation) {
            ++it;
        } else if (it->skip > 0) {
            --it->skip;
            ++it;
        } else {
            fired = it->error;
            it = list.erase(it);
        }
    }
    gAnyInjection.store(!list.empty());
    return fired;
}

}  // namespace qzgdi::detail

#if defined(ZARED_TEST_HOOKS)
using namespace qzgdi::detail;

extern "C" {

void DlTestReset(void) {
    gVersion.store(DL_VERSION);
    gFailDevice.store(false);
    gOpenResult.store(0);
    gCloseResult.store(0);
    gFailMode.store(-1);
    std::lock_guard lock(InjectionMutex());
    Injections().clear();
    gAnyInjection.store(false);
}

void DlTestSetLibraryVersion(int32_t version) { gVersion.store(version); }
void DlTestFailNextDeviceCreation(void) { gFailDevice.store(true); }
void DlTestSetOpenOutputResult(int16_t code) { gOpenResult.store(code); }
void DlTestSetCloseOutputResult(int16_t code) { gCloseResult.store(code); }
void DlTestFailFileOpenMode(int32_t mode) { gFailMode.store(mode); }

void DlTestInjectPendingError(const char *operation, int16_t code, int16_t operationNumber, int32_t skip) {
    if (operation == nullptr) return;
    qzgdi::detail::Guarded([&] {
        std::lock_guard lock(InjectionMutex());
        Injections().push_back({std::string(operation), {code, operationNumber}, skip < 0 ? 0 : skip});
        gAnyInjection.store(true);
    });
}

}  // extern "C"
#endif
