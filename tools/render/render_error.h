// The one kind of failure the renderer reports: a sentence for the user, printed on one line
// after the program's name.
#pragma once

#include <stdexcept>
#include <string>

namespace tavren::render {

struct RenderError : std::runtime_error {
    explicit RenderError(const std::string& message) : std::runtime_error(message) {}
};

// A command line the renderer cannot act on; main adds a hint to --help.
struct UsageError : RenderError {
    explicit UsageError(const std::string& message) : RenderError(message) {}
};

} // namespace tavren::render
