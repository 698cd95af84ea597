// Holding off a host's cancellation of the calling thread while the plug-in runs on it.
//
// A host may cancel one of its threads at any instruction (JACK cancels a client's audio thread
// asynchronously when it closes the client). The unwinding that starts then must not meet a
// guard, which catches everything and would end the host. Between hold and release the
// cancellation waits; release lets a cancellation that arrived meanwhile go ahead from there, in
// the host's own frames.
#pragma once

namespace tavren::platform {

struct CancellationHold {
    int previousState = 0;
};

CancellationHold holdCancellation() noexcept;
// May not return: a pending cancellation of the thread goes ahead inside it.
void releaseCancellation(CancellationHold hold);

} // namespace tavren::platform
