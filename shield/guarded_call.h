// Runs a host entry so that nothing raised inside it reaches the host.
#pragma once

#include "platform/guard.h"
#include "shield/fault_log.h"

#include <memory>
#include <type_traits>

namespace tavren::shield {

// True when body ran to its end; false after a processor fault or a language exception, which
// was logged under component before the guard returned. Used by the four record callbacks and
// the editor's window procedure ("WndProc"), whose caller then gives the neutral answer.
template <class Body>
bool guardedCall(const char* component, Body&& body) noexcept {
    using Callable = std::remove_reference_t<Body>;
    void* context = const_cast<void*>(static_cast<const void*>(std::addressof(body)));
    return platform::runGuarded(
        component, [](void* callable) { (*static_cast<Callable*>(callable))(); }, context,
        &reportFault);
}

} // namespace tavren::shield
