// The import status display. It shows nothing on this platform; it collects
// the reports sent to DlDefaultCallback and gives back the first failure.
#include <atomic>
#include <memory>

#include "boundary.h"
#include "qzgdi/dl.h"
#include "registry.h"
#include "zared/zared_status.h"

namespace {

struct StatusDisplay {
    std::atomic<int32_t> firstFailure{0};
};

qzgdi::detail::Registry<StatusDisplay> &Displays() {
    static qzgdi::detail::Registry<StatusDisplay> displays;
    return displays;
}

StatusDisplay *Find(intptr_t context) { return Displays().Find(reinterpret_cast<const void *>(context)); }

}  // namespace

using qzgdi::detail::Guarded;

extern "C" {

intptr_t DlBeginImportStatus(void *, const char *, const char *, int32_t, int32_t, int32_t) {
    return Guarded(intptr_t(0), [] { return reinterpret_cast<intptr_t>(Displays().Add(std::make_unique<StatusDisplay>())); });
}

int16_t DlEndImportStatus(intptr_t statusContext) {
    return Guarded(int16_t(0), [&] {
        std::unique_ptr<StatusDisplay> display = Displays().Remove(reinterpret_cast<const void *>(statusContext));
        return display ? int16_t(display->firstFailure.load()) : int16_t(0);
    });
}

// Never asks the conversion to stop.
int32_t DlDefaultCallback(intptr_t statusContext, int32_t kind, int32_t code, int32_t, int32_t, int32_t,
                          int32_t *) {
    if (kind != ZARED_CALLBACK_REPORT || code == ZARED_STATUS_OK) return 0;
    if (StatusDisplay *display = Guarded(static_cast<StatusDisplay *>(nullptr), [&] { return Find(statusContext); })) {
        int32_t none = 0;
        display->firstFailure.compare_exchange_strong(none, code);
    }
    return 0;
}

}  // extern "C"
