// The edge of an exported function: nothing thrown below it (an allocation
// failure, or an exception out of a host's callback) may leave through a C
// interface. The body runs in Guarded, which turns anything thrown into the
// function's own failure value.
#pragma once

#include <type_traits>

namespace zcommon {

// The result type comes from the body; the failure value is converted to it.
template <class F, class R = std::invoke_result_t<F &>>
    requires(!std::is_void_v<R>)
R Guarded(std::type_identity_t<R> failure, F &&body) noexcept {
    try {
        return body();
    } catch (...) {
        return failure;
    }
}

template <class F>
    requires std::is_void_v<std::invoke_result_t<F &>>
void Guarded(F &&body) noexcept {
    try {
        body();
    } catch (...) {
    }
}

}  // namespace zcommon
