#include "platform/thread_cancel.h"

namespace tavren::platform {

// Windows has no cancellation that unwinds a thread's frames: nothing to hold.
CancellationHold holdCancellation() noexcept {
    return {};
}

void releaseCancellation(CancellationHold) {}

} // namespace tavren::platform
