// A layer's pixels read and written through its rows: one pixel, a clear and the block copies.
// Each system's layer file provides the rows (data, stride, markDirty); what is done with them
// is the same on every system, so a picture comes out alike on each.
#include "platform/gfx.h"

#include <algorithm>
#include <cstddef>
#include <cstring>

namespace tavren::gfx {

std::uint32_t Layer::pixel(int x, int y) const {
    if (empty() || x < 0 || y < 0 || x >= width_ || y >= height_) return 0;
    const std::uint8_t* row = data() + static_cast<std::ptrdiff_t>(y) * stride();
    std::uint32_t value;
    std::memcpy(&value, row + static_cast<std::ptrdiff_t>(x) * 4, sizeof value);
    return value;
}

void Layer::clear(Argb colour) {
    if (empty()) return;
    const std::uint32_t a = colour >> 24;
    const auto premultiply = [a](std::uint32_t c) { return (c * a + 127) / 255; };
    const std::uint32_t value = (a << 24) | (premultiply((colour >> 16) & 0xFF) << 16) |
                                (premultiply((colour >> 8) & 0xFF) << 8) |
                                premultiply(colour & 0xFF);
    std::uint8_t* bytes = data();
    for (int y = 0; y < height_; ++y) {
        auto* row = bytes + static_cast<std::ptrdiff_t>(y) * stride();
        for (int x = 0; x < width_; ++x)
            std::memcpy(row + static_cast<std::ptrdiff_t>(x) * 4, &value, sizeof value);
    }
    markDirty();
}

void Layer::copyFrom(const Layer& source) {
    copyFrom(source, RectI{0, 0, width_, height_});
}

void Layer::copyFrom(const Layer& source, RectI area) {
    if (empty() || source.empty() || &source == this) return;
    const int left = std::max(area.left, 0);
    const int top = std::max(area.top, 0);
    const int right = std::min({area.right, width_, source.width_});
    const int bottom = std::min({area.bottom, height_, source.height_});
    if (right <= left || bottom <= top) return;
    const std::uint8_t* from = source.data();
    std::uint8_t* to = data();
    const auto bytes = static_cast<std::size_t>(right - left) * 4;
    for (int y = top; y < bottom; ++y)
        std::memcpy(to + static_cast<std::ptrdiff_t>(y) * stride() + left * 4,
                    from + static_cast<std::ptrdiff_t>(y) * source.stride() + left * 4, bytes);
    markDirty();
}

} // namespace tavren::gfx
