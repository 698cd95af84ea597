/*
 * Draws random names until one can be created, for at most 100 tries, and hands back the path of
 * the closed, empty file; the caller has to open it again and remove it.
 */
#include "tools/render/temporary_file.h"

#include "tools/render/render_error.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <random>

namespace tavren::render {

std::string createTemporaryFile(const std::filesystem::path& folder, const std::string& hint,
                                const std::string& what) {
    static std::mt19937_64 random{std::random_device{}()};
    const std::string stem = "." + hint + ".";
    for (int attempt = 0; attempt < 100; ++attempt) {
        char tag[16];
        std::snprintf(tag, sizeof(tag), "%08llx",
                      static_cast<unsigned long long>(random() & 0xFFFFFFFFull));
        const std::string path = (folder / (stem + tag + ".tmp")).string();
        // "x": the name is only taken when the file could be created anew.
        if (std::FILE* file = std::fopen(path.c_str(), "wbx")) {
            std::fclose(file);
            return path;
        }
        // Only a name already taken is worth another draw; any other error ends the search at
        // once.
        if (errno != EEXIST)
            throw RenderError("cannot write " + what + ": " + std::strerror(errno));
    }
    throw RenderError("cannot write " + what + ": no free temporary name in " + folder.string());
}

} // namespace tavren::render
