// Loading a shared library and finding a symbol in it: what a host does with the plug-in. Used
// by the tools and tests that drive the built plug-in through its entry point.
#pragma once

#include <string>

namespace tavren::platform {

// Null when the library cannot be loaded; libraryError() then says why.
void* openLibrary(const std::string& path);
void* findSymbol(void* library, const char* name);
void closeLibrary(void* library);
std::string libraryError();

// The folder of the running program's file; empty when it cannot be found.
std::string programFolder();

} // namespace tavren::platform
