/*
 * Wraps the dynamic loader's calls and derives the running program's folder from the
 * /proc/self/exe link.
 */
#include "platform/library.h"

#include <dlfcn.h>
#include <unistd.h>

#include <climits>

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
    // dlerror clears the error it returns, so a second call in a row gives an empty text.
    const char* text = dlerror();
    return text != nullptr ? text : "";
}

std::string programFolder() {
    char buffer[PATH_MAX] = {};
    // readlink writes no terminator, so the returned length bounds the string.
    const ssize_t length = readlink("/proc/self/exe", buffer, sizeof(buffer) - 1);
    if (length <= 0) return {};
    const std::string path(buffer, static_cast<std::size_t>(length));
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

} // namespace tavren::platform
