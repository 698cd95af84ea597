// The checked program's ownership, the same on both systems; only what release() gives back to
// the system is each system's own.
#include "platform/trust.h"

#include <utility>

namespace tavren::platform {

TrustedProgram::~TrustedProgram() {
    release();
}

TrustedProgram::TrustedProgram(TrustedProgram&& other) noexcept
    : path_(std::move(other.path_)), held_(other.held_) {
    other.held_ = kNone;
}

TrustedProgram& TrustedProgram::operator=(TrustedProgram&& other) noexcept {
    if (this != &other) {
        release();
        path_ = std::move(other.path_);
        held_ = other.held_;
        other.held_ = kNone;
    }
    return *this;
}

} // namespace tavren::platform
