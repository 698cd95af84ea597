// The copy of the editor's picture to its window: only the rectangles that changed, through
// shared memory where the server has the MIT-SHM extension (a local server), else through the
// connection.
#include "platform/posix/x11_window_state.h"

#include <X11/Xutil.h>

#include <sys/ipc.h>
#include <sys/shm.h>

#include <algorithm>
#include <cstring>

namespace tavren::window::x11_detail {

namespace {

bool nativeIsLsbFirst() {
    const std::uint32_t probe = 1;
    std::uint8_t first = 0;
    std::memcpy(&first, &probe, 1);
    return first == 1;
}

} // namespace

// The layer's rows are already the 32-bit 0x00RRGGBB pixels a 24-bit TrueColor visual takes
// (the alpha byte is padding to the server), so they go out as they are.
void putLayer(Display* display, ::Window id, GC gc, Visual* visual, const gfx::Layer& layer,
              gfx::RectI area) {
    XImage* image = XCreateImage(display, visual, 24, ZPixmap, 0,
                                 reinterpret_cast<char*>(const_cast<std::uint8_t*>(layer.data())),
                                 static_cast<unsigned>(layer.width()),
                                 static_cast<unsigned>(layer.height()), 32, layer.stride());
    if (image == nullptr) return;
    image->byte_order = nativeIsLsbFirst() ? LSBFirst : MSBFirst;
    XPutImage(display, id, gc, image, area.left, area.top, area.left, area.top,
              static_cast<unsigned>(area.width()), static_cast<unsigned>(area.height()));
    image->data = nullptr; // the pixels belong to the layer
    XDestroyImage(image);
}

namespace {

// A shared image of the window's size; false (and plain copies from then on, until the size
// changes) where the extension is missing or the server cannot attach the segment.
bool sharedImageFor(Window* w) {
    if (w->sharedImage != nullptr && w->sharedImage->width == w->width &&
        w->sharedImage->height == w->height)
        return true;
    if (w->sharedImage != nullptr) {
        releaseCopyImage(w);
        w->sharedTried = false;
    }
    if (w->sharedTried) return false;
    w->sharedTried = true;
    if (!XShmQueryExtension(w->display)) return false;
    XImage* image =
        XShmCreateImage(w->display, w->visual, 24, ZPixmap, nullptr, &w->shared,
                        static_cast<unsigned>(w->width), static_cast<unsigned>(w->height));
    if (image == nullptr) return false;
    if (image->bits_per_pixel != 32) {
        XDestroyImage(image);
        return false;
    }
    const auto bytes =
        static_cast<std::size_t>(image->bytes_per_line) * static_cast<std::size_t>(image->height);
    w->shared.shmid = shmget(IPC_PRIVATE, bytes, IPC_CREAT | 0600);
    if (w->shared.shmid < 0) {
        XDestroyImage(image);
        return false;
    }
    void* memory = shmat(w->shared.shmid, nullptr, 0);
    // Marked for removal at once: the segment goes away with the last detach, also when the
    // host process ends without closing the editor.
    shmctl(w->shared.shmid, IPC_RMID, nullptr);
    if (memory == reinterpret_cast<void*>(-1)) {
        XDestroyImage(image);
        return false;
    }
    w->shared.shmaddr = static_cast<char*>(memory);
    w->shared.readOnly = False;
    image->data = w->shared.shmaddr;
    // A server on another machine, or one that may not read this process's memory, refuses the
    // attach with an error.
    if (XShmAttach(w->display, &w->shared) == 0 || syncErrors(w->display) != 0) {
        image->data = nullptr;
        XDestroyImage(image);
        shmdt(w->shared.shmaddr);
        w->shared = {};
        return false;
    }
    w->sharedImage = image;
    return true;
}

} // namespace

void releaseCopyImage(Window* w) {
    if (w->sharedImage == nullptr) return;
    if (!w->broken) XShmDetach(w->display, &w->shared);
    w->sharedImage->data = nullptr;
    XDestroyImage(w->sharedImage);
    w->sharedImage = nullptr;
    if (!w->broken) XSync(w->display, False);
    shmdt(w->shared.shmaddr);
    w->shared = {};
}

void copyToWindow(Window* w, const gfx::Layer& layer, std::span<const gfx::RectI> areas) {
    const bool shared = sharedImageFor(w);
    bool sent = false;
    for (gfx::RectI area : areas) {
        area.left = std::max(area.left, 0);
        area.top = std::max(area.top, 0);
        area.right = std::min({area.right, layer.width(), w->width});
        area.bottom = std::min({area.bottom, layer.height(), w->height});
        if (area.width() <= 0 || area.height() <= 0) continue;
        if (!shared) {
            putLayer(w->display, w->id, w->gc, w->visual, layer, area);
            continue;
        }
        XImage* image = w->sharedImage;
        const std::uint8_t* from = layer.data();
        const auto bytes = static_cast<std::size_t>(area.width()) * 4;
        for (int y = area.top; y < area.bottom; ++y)
            std::memcpy(image->data + static_cast<std::ptrdiff_t>(y) * image->bytes_per_line +
                            area.left * 4,
                        from + static_cast<std::ptrdiff_t>(y) * layer.stride() + area.left * 4,
                        bytes);
        XShmPutImage(w->display, w->id, w->gc, image, area.left, area.top, area.left, area.top,
                     static_cast<unsigned>(area.width()), static_cast<unsigned>(area.height()),
                     False);
        sent = true;
    }
    // The server reads the shared pixels when it handles the request: the next frame may write
    // them only after that.
    if (sent) XSync(w->display, False);
}

} // namespace tavren::window::x11_detail
