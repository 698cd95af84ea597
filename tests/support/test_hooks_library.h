// The test build of the plug-in exports extra functions that reach inside it (arming faults,
// pointing the update client at a local server, ...). Test programs load that library and bind
// each function they use by name; a missing one ends the binding with an exception, so the test
// fails loudly instead of calling through a null pointer.
#pragma once

#include "platform/library.h"

#include <stdexcept>
#include <string>

namespace tavren::test {

template <class F>
void bindHook(void* library, const char* name, F& function) {
    function = reinterpret_cast<F>(platform::findSymbol(library, name));
    if (function == nullptr) throw std::runtime_error(std::string("no ") + name);
}

// The test build at path, loaded; throws when it cannot be loaded.
inline void* openHooksLibrary(const char* path) {
    void* library = platform::openLibrary(path);
    if (library == nullptr) throw std::runtime_error(platform::libraryError());
    return library;
}

} // namespace tavren::test
