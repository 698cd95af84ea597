// What the test builds' exported controls share. Compiled only into the test builds.
#pragma once

#include <string>

#define TAVREN_TEST_EXPORT extern "C" __attribute__((visibility("default")))

namespace tavren::shield {

// Copies as much of text as fits into buffer (size bytes, always zero-terminated when size > 0);
// the text's full length.
int copyTestText(const std::string& text, char* buffer, int size);

} // namespace tavren::shield
