// The edge of every C service: nothing thrown inside (out of memory above
// all) may leave through a C function, so each body runs in `guarded`, which
// turns any exception into the service's own failure value.
#pragma once

#include <type_traits>

namespace zp {

template <class R, class F> R guarded(R failure, F &&body) noexcept {
    try {
        return body();
    } catch (...) {
        return failure;
    }
}

template <class F> void guarded(F &&body) noexcept {
    try {
        body();
    } catch (...) {
    }
}

}  // namespace zp
