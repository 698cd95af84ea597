/*
 * Encodes the frame in memory first, so an empty result returns before any existing file is
 * truncated.
 */
#include "feedback/bitmap_file.h"

#include <fstream>

namespace tavren {

bool saveBitmapFile(const gfx::Layer& frame, const std::string& path) {
    const std::vector<std::uint8_t> image = gfx::encodeBmp24(frame);
    if (image.empty()) return false;
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    if (!file) return false;
    file.write(reinterpret_cast<const char*>(image.data()),
               static_cast<std::streamsize>(image.size()));
    // Closing flushes buffered bytes, so a late write failure still shows in the stream state.
    file.close();
    return static_cast<bool>(file);
}

} // namespace tavren
