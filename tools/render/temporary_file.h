// A file of a name nobody has used yet, made anew so that no existing file is ever opened for
// writing by mistake.
#pragma once

#include <filesystem>
#include <string>

namespace tavren::render {

// Creates an empty file ".<hint>.<random>.tmp" in folder and returns its path. Throws
// RenderError, naming what, when none can be made.
std::string createTemporaryFile(const std::filesystem::path& folder, const std::string& hint,
                                const std::string& what);

} // namespace tavren::render
