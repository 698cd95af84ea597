#include "platform/library.h"

#include <dlfcn.h>

namespace tavren::platform {

void* openLibrary(const std::string& path) {
    return dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
}

void* findSymbol(void* library, const char* name) {
    return library != nullptr ? dlsym(library, name) : nullptr;
}

void closeLibrary(void* library) {
    if (library != nullptr) dlclose(library);
}

std::string libraryError() {
    const char* text = dlerror();
    return text != nullptr ? text : "";
}

} // namespace tavren::platform
