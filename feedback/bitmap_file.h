// The feedback screenshot: the editor's frame as a 24-bit BMP file.
#pragma once

#include "platform/gfx.h"

#include <string>

namespace tavren {

// Writes the frame as an uncompressed bottom-up 24-bit BMP (54-byte header, rows padded to four
// bytes, blue-green-red). False for an empty frame or a file that cannot be written whole.
bool saveBitmapFile(const gfx::Layer& frame, const std::string& path);

} // namespace tavren
