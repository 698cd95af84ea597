// Layers as top-down 32-bit DIB sections with a GDI+ bitmap over the same memory
// (PixelFormat32bppPARGB: premultiplied, native-endian 0xAARRGGBB, as a DIB holds it).
#include "platform/win32/gfx_gdiplus.h"

#include <mutex>

namespace tavren::gfx {

using namespace gdiplus_detail;
using namespace Gdiplus::DllExports;

bool gdiplus_detail::started() {
    static std::once_flag once;
    static bool ok = false;
    std::call_once(once, [] {
        Gdiplus::GdiplusStartupInput input; // version 1, no debug callback, with its thread
        ULONG_PTR token = 0;
        ok = Gdiplus::GdiplusStartup(&token, &input, nullptr) == Gdiplus::Ok;
    });
    return ok;
}

std::wstring gdiplus_detail::wide(std::string_view utf8) {
    if (utf8.empty()) return {};
    const int size = static_cast<int>(utf8.size());
    const int length = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), size, nullptr, 0);
    if (length <= 0) return {};
    std::wstring out(static_cast<std::size_t>(length), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, utf8.data(), size, out.data(), length);
    return out;
}

bool Layer::create(int width, int height) {
    release();
    if (width < 1 || height < 1 || width > 32767 || height > 32767 || !started()) return false;
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = -height; // top-down rows
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    HBITMAP dib = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    if (dib == nullptr || bits == nullptr) {
        if (dib != nullptr) DeleteObject(dib);
        return false;
    }
    // A fresh DIB section is zeroed: fully transparent.
    Gdiplus::GpBitmap* bitmap = nullptr;
    if (GdipCreateBitmapFromScan0(width, height, width * 4, PixelFormat32bppPARGB,
                                  static_cast<BYTE*>(bits), &bitmap) != Gdiplus::Ok) {
        DeleteObject(dib);
        return false;
    }
    surface_ = new Surface{dib, static_cast<std::uint8_t*>(bits), bitmap};
    width_ = width;
    height_ = height;
    return true;
}

void Layer::release() {
    if (auto* s = static_cast<Surface*>(surface_)) {
        GdipDisposeImage(s->bitmap);
        DeleteObject(s->dib);
        delete s;
    }
    surface_ = nullptr;
    width_ = 0;
    height_ = 0;
}

const std::uint8_t* Layer::data() const {
    return empty() ? nullptr : surfaceOf(*this)->bits;
}

std::uint8_t* Layer::data() {
    return empty() ? nullptr : surfaceOf(*this)->bits;
}

int Layer::stride() const {
    return empty() ? 0 : width_ * 4;
}

// GDI+ and GDI both work on the memory itself; there is no copy to bring up to date.
void Layer::markDirty() {}

} // namespace tavren::gfx
