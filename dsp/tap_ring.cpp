#include "dsp/tap_ring.h"

namespace tavren {

// Out of line: it runs only when a voice comes on, and inlined into the block loop it would use up
// the inlining that the per-sample stages there need.
void TapRing::completeCubics(std::int32_t slots) noexcept {
    const std::int32_t end = writeIndex - 2; // the first slot the next write completes
    for (std::int32_t j = end - slots; j < end; j += 2) {
        const Cubics q =
            cubics(samplePair(j - 1), samplePair(j), samplePair(j + 1), samplePair(j + 2));
        store<0>(j & kMask, q);
        if (j + 1 < end) store<2>((j + 1) & kMask, q);
    }
}

} // namespace tavren
