// How every entry of the LV2 libraries (the plug-in's and its editor UI's) runs: the body inside
// the shield's guard, so that no fault reaches the host and each is in the fault log, with the
// host's cancellation of the thread held off until the body is done (platform/thread_cancel.h).
#pragma once

#include "platform/thread_cancel.h"
#include "shield/guarded_call.h"

namespace tavren::lv2 {

template <class Body>
bool guardedEntry(const char* component, Body&& body) {
    const platform::CancellationHold hold = platform::holdCancellation();
    const bool completed = shield::guardedCall(component, body);
    platform::releaseCancellation(hold);
    return completed;
}

} // namespace tavren::lv2
