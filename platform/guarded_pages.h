// Memory followed by a page that faults on any access, so that a reader running one byte past the
// end of what it was given is caught at the first byte. The tests put host-supplied buffers there.
#pragma once

#include <cstddef>

namespace tavren::platform {

struct GuardedPages {
    char* data = nullptr; // `size` usable bytes; data + size is the first byte of the guard page
    std::size_t size = 0;
};

// At least `bytes` usable bytes, rounded up to whole pages; data is null when it fails.
GuardedPages allocateGuardedPages(std::size_t bytes);
void releaseGuardedPages(GuardedPages& pages);

} // namespace tavren::platform
