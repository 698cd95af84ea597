// The test build's way to make its own certificate authority trusted. The shipped library has
// no such way: this is compiled only into TavrenGrindTestHooks.
#pragma once

#if defined(TAVREN_FAULT_HOOKS)

#include <string>

namespace tavren::platform {

// The authority certificates in the PEM file at path are trusted from now on, in place of the
// system's store; an empty path goes back to the system's store. (Windows trusts what its
// certificate store holds; tests add their authority there.)
void trustTestAuthority(const std::string& path);

} // namespace tavren::platform

#endif
