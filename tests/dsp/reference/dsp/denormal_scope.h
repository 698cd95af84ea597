// Flush-to-zero and denormals-are-zero for the lifetime of the scope, so that decaying filter and
// ring states never fall into the slow denormal range; the caller's control word comes back after.
#pragma once

#if defined(__x86_64__) || defined(_M_X64)
#include <xmmintrin.h>
#endif

namespace tavren {

class DenormalScope {
public:
#if defined(__x86_64__) || defined(_M_X64)
    static constexpr unsigned kFlushMask = 0x8040; // FTZ (bit 15) | DAZ (bit 6)
    DenormalScope() noexcept : saved_(_mm_getcsr()) {
        _mm_setcsr(saved_ | kFlushMask);
    }
    ~DenormalScope() {
        _mm_setcsr(saved_);
    }
#else
    DenormalScope() noexcept = default;
#endif
    DenormalScope(const DenormalScope&) = delete;
    DenormalScope& operator=(const DenormalScope&) = delete;

private:
#if defined(__x86_64__) || defined(_M_X64)
    unsigned saved_;
#endif
};

} // namespace tavren
