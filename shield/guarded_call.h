// Runs a host entry so that nothing raised inside it reaches the host.
#pragma once

#include "shield/fault_log.h"

#include <exception>

namespace tavren::shield {

// True when body ran to its end; false after a fault that was caught and logged under component.
template <class Body>
bool guardedCall(const char* component, Body&& body) noexcept {
    try {
        body();
        return true;
    } catch (...) {
        FaultRecord fault{};
        fault.code = kCppExceptionCode;
        logFault(component, &fault);
        return false;
    }
}

} // namespace tavren::shield
