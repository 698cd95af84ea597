// What the GDI+ drawing files share: start-up, the layer's surface record, the context record,
// brush conversion and UTF-8 to UTF-16 text.
#pragma once

#include "platform/gfx.h"
#include "platform/gfx_arguments.h"

#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
// After <windows.h>: GDI+ leans on its types.
#include <gdiplus.h>

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace tavren::gfx::gdiplus_detail {

// Failure codes recorded in DrawContext::status: GDI+'s own Status values (1 to 21) where a
// call failed, these two for what is refused before any call.
using arguments::kFontMissing;
using arguments::kInvalidArgument;

// Starts GDI+ for the process on first use; it stays started until the process ends, since
// shutting it down from a library that may be unloaded at any time is not safe. False when GDI+
// cannot start.
bool started();

// A layer's surface: a top-down 32-bit DIB section (so a window copy is one BitBlt) and a GDI+
// bitmap over the same memory in premultiplied ARGB.
struct Surface {
    HBITMAP dib = nullptr;
    std::uint8_t* bits = nullptr;
    Gdiplus::GpBitmap* bitmap = nullptr;
};

inline Surface* surfaceOf(const Layer& layer) {
    return static_cast<Surface*>(layer.native());
}

// A context: the graphics object and the stack of saved states.
struct Context {
    Gdiplus::GpGraphics* graphics = nullptr;
    std::vector<Gdiplus::GraphicsState> saved;
};

inline Context* contextOf(void* handle) {
    return static_cast<Context*>(handle);
}

struct BrushDeleter {
    void operator()(Gdiplus::GpBrush* b) const { Gdiplus::DllExports::GdipDeleteBrush(b); }
};
using BrushHandle = std::unique_ptr<Gdiplus::GpBrush, BrushDeleter>;

// A GDI+ brush for the brush; null (with the status in *status) for an empty or degenerate one.
BrushHandle makeBrush(const Brush& brush, int* status);

// Valid UTF-8 as UTF-16; invalid sequences become U+FFFD.
std::wstring wide(std::string_view utf8);

} // namespace tavren::gfx::gdiplus_detail
