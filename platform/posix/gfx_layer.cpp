// Layers as Cairo image surfaces (CAIRO_FORMAT_ARGB32 is premultiplied, native-endian 0xAARRGGBB).
#include "platform/gfx.h"

#include <cairo.h>

namespace tavren::gfx {

namespace {

cairo_surface_t* surfaceOf(const Layer& layer) {
    return static_cast<cairo_surface_t*>(layer.native());
}

} // namespace

// Releases the old surface first, so any failure, such as a 0 x 10 request, leaves the layer with
// no surface and a 0 x 0 size, not its former pixels.
bool Layer::create(int width, int height) {
    release();
    if (width < 1 || height < 1) return false;
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
    // Cairo reports failure through an error surface, not a null pointer, hence the status check.
    if (cairo_surface_status(s) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(s);
        return false;
    }
    surface_ = s;
    width_ = width;
    height_ = height;
    return true;
}

void Layer::release() {
    if (surface_ != nullptr) cairo_surface_destroy(static_cast<cairo_surface_t*>(surface_));
    // Cleared so that a second release, or a create after it, does not destroy the same surface
    // twice.
    surface_ = nullptr;
    width_ = 0;
    height_ = 0;
}

const std::uint8_t* Layer::data() const {
    if (empty()) return nullptr;
    // Completes any pending Cairo drawing before the pixels are read directly.
    cairo_surface_flush(surfaceOf(*this));
    return cairo_image_surface_get_data(surfaceOf(*this));
}

// After writing through this pointer, call markDirty before Cairo uses the surface again.
std::uint8_t* Layer::data() {
    if (empty()) return nullptr;
    cairo_surface_flush(surfaceOf(*this));
    return cairo_image_surface_get_data(surfaceOf(*this));
}

// Bytes from one row's start to the next, as Cairo laid them out.
int Layer::stride() const {
    return empty() ? 0 : cairo_image_surface_get_stride(surfaceOf(*this));
}

void Layer::markDirty() {
    if (!empty()) cairo_surface_mark_dirty(surfaceOf(*this));
}

bool writePng(const Layer& layer, const std::string& path) {
    if (layer.empty()) return false;
    return cairo_surface_write_to_png(surfaceOf(layer), path.c_str()) == CAIRO_STATUS_SUCCESS;
}

// A file that fails to load leaves the layer untouched, since create is then skipped; a later
// failure empties it.
bool readPng(Layer& layer, const std::string& path) {
    cairo_surface_t* png = cairo_image_surface_create_from_png(path.c_str());
    bool ok = cairo_surface_status(png) == CAIRO_STATUS_SUCCESS &&
              layer.create(cairo_image_surface_get_width(png), cairo_image_surface_get_height(png));
    if (ok) {
        // The file may decode to another format (RGB24 for an opaque image); painting it
        // converts to the layer's own.
        cairo_t* cr = cairo_create(surfaceOf(layer));
        // SOURCE copies colour and alpha as they are, without blending.
        cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
        cairo_set_source_surface(cr, png, 0, 0);
        cairo_paint(cr);
        // Errors stick to the context, so one check covers the calls above.
        ok = cairo_status(cr) == CAIRO_STATUS_SUCCESS;
        cairo_destroy(cr);
        if (!ok) layer.release();
    }
    cairo_surface_destroy(png);
    return ok;
}

} // namespace tavren::gfx
