/*
 * Switches off cancellation for the calling thread and later restores the state it had before, so
 * that holds can nest.
 */
#include "platform/thread_cancel.h"

#include <pthread.h>

namespace tavren::platform {

CancellationHold holdCancellation() noexcept {
    CancellationHold hold;
    pthread_setcancelstate(PTHREAD_CANCEL_DISABLE, &hold.previousState);
    return hold;
}

void releaseCancellation(CancellationHold hold) {
    int ignored = 0;
    pthread_setcancelstate(hold.previousState, &ignored);
}

} // namespace tavren::platform
