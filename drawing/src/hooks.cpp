// The test hooks. Process-wide on purpose: a test may set a hook and run the
// conversion on another thread. Plain values are atomics; the list of
// injected errors is guarded by a mutex, consulted only while it is non-empty.
#include "hooks.h"

#include <atomic>
#include <mutex>
#include <string>
#include <vector>

#include "qzgdi/testing.h"

namespace qzgdi::detail {
namespace {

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
std::atomic<bool> gAnyInjection{false};

std::mutex &InjectionMutex() {
    static std::mutex mutex;
    return mutex;
}

std::vector<Injection> &Injections() {
    static std::vector<Injection> injections;
    return injections;
}

}  // namespace

int32_t LibraryVersion() { return gVersion.load(); }
bool TakeDeviceCreationFailure() { return gFailDevice.exchange(false); }
int16_t ForcedOpenOutputResult() { return gOpenResult.load(); }
int16_t ForcedCloseOutputResult() { return gCloseResult.load(); }
bool FileOpenModeFails(int32_t mode) { return gFailMode.load() == mode; }

std::optional<InjectedError> InjectedErrorAfter(std::string_view operation) {
    if (!gAnyInjection.load()) return std::nullopt;
    std::lock_guard lock(InjectionMutex());
    std::optional<InjectedError> fired;
    auto &list = Injections();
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

namespace qzgdi::testing {

void Reset() {
    detail::gVersion.store(DL_VERSION);
    detail::gFailDevice.store(false);
    detail::gOpenResult.store(0);
    detail::gCloseResult.store(0);
    detail::gFailMode.store(-1);
    std::lock_guard lock(detail::InjectionMutex());
    detail::Injections().clear();
    detail::gAnyInjection.store(false);
}

void SetLibraryVersion(int32_t version) { detail::gVersion.store(version); }
void FailNextDeviceCreation() { detail::gFailDevice.store(true); }
void SetOpenOutputResult(int16_t code) { detail::gOpenResult.store(code); }
void SetCloseOutputResult(int16_t code) { detail::gCloseResult.store(code); }
void FailFileOpenMode(int32_t mode) { detail::gFailMode.store(mode); }

void InjectPendingError(std::string_view operation, int16_t code, int16_t operationNumber, int skip) {
    std::lock_guard lock(detail::InjectionMutex());
    detail::Injections().push_back({std::string(operation), {code, operationNumber}, skip < 0 ? 0 : skip});
    detail::gAnyInjection.store(true);
}

}  // namespace qzgdi::testing
