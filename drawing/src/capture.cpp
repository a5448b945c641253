// Captures: a thread_local stack threaded through the scopes themselves.
#include "qzgdi/capture.h"

#include <new>

#include "device.h"

namespace qzgdi {
namespace {
thread_local Recording *tCapture = nullptr;
}

CaptureScope::CaptureScope(Recording &into) : previous_(tCapture) { tCapture = &into; }

CaptureScope::~CaptureScope() {
    // Devices that outlive the capture must not record into a Recording that may be gone.
    detail::DetachCapture(tCapture);
    tCapture = previous_;
}

void CaptureScope::AppendToCurrent(Record record) {
    if (tCapture == nullptr) return;
    try {
        tCapture->push_back(std::move(record));
    } catch (const std::bad_alloc &) {
        // A host event lost for lack of memory must not unwind through the filter.
    }
}

namespace detail {
Recording *CurrentCapture() { return tCapture; }
}  // namespace detail

}  // namespace qzgdi
