// Layers as plain memory in the Windows build: premultiplied ARGB32 rows, the same pixel format
// a 32-bit top-down DIB section holds. Drawing on them is not part of this build yet.
#include "platform/gfx.h"

#include <cstdlib>
#include <cstring>
#include <utility>

namespace tavren::gfx {

namespace {

struct Memory {
    std::uint8_t* bytes;
};

std::uint8_t* bytesOf(void* surface) {
    return static_cast<Memory*>(surface)->bytes;
}

} // namespace

Layer::Layer(Layer&& other) noexcept
    : surface_(std::exchange(other.surface_, nullptr)), width_(std::exchange(other.width_, 0)),
      height_(std::exchange(other.height_, 0)) {}

Layer& Layer::operator=(Layer&& other) noexcept {
    if (this != &other) {
        release();
        surface_ = std::exchange(other.surface_, nullptr);
        width_ = std::exchange(other.width_, 0);
        height_ = std::exchange(other.height_, 0);
    }
    return *this;
}

bool Layer::create(int width, int height) {
    release();
    if (width < 1 || height < 1 || width > 32767 || height > 32767) return false;
    auto* bytes = static_cast<std::uint8_t*>(
        std::calloc(static_cast<std::size_t>(width) * static_cast<std::size_t>(height), 4));
    if (bytes == nullptr) return false;
    surface_ = new Memory{bytes};
    width_ = width;
    height_ = height;
    return true;
}

void Layer::release() {
    if (surface_ != nullptr) {
        std::free(bytesOf(surface_));
        delete static_cast<Memory*>(surface_);
    }
    surface_ = nullptr;
    width_ = 0;
    height_ = 0;
}

std::uint32_t Layer::pixel(int x, int y) const {
    if (empty() || x < 0 || y < 0 || x >= width_ || y >= height_) return 0;
    std::uint32_t value;
    std::memcpy(&value, bytesOf(surface_) + (static_cast<std::ptrdiff_t>(y) * width_ + x) * 4, 4);
    return value;
}

const std::uint8_t* Layer::data() const {
    return empty() ? nullptr : bytesOf(surface_);
}

std::uint8_t* Layer::data() {
    return empty() ? nullptr : bytesOf(surface_);
}

int Layer::stride() const {
    return empty() ? 0 : width_ * 4;
}

void Layer::markDirty() {}

void Layer::clear(Argb colour) {
    if (empty()) return;
    const std::uint32_t a = colour >> 24;
    const auto premultiply = [a](std::uint32_t c) { return (c * a + 127) / 255; };
    const std::uint32_t value = (a << 24) | (premultiply((colour >> 16) & 0xFF) << 16) |
                                (premultiply((colour >> 8) & 0xFF) << 8) |
                                premultiply(colour & 0xFF);
    std::uint8_t* bytes = bytesOf(surface_);
    for (std::ptrdiff_t i = 0; i < static_cast<std::ptrdiff_t>(width_) * height_; ++i)
        std::memcpy(bytes + i * 4, &value, 4);
}

void Layer::copyFrom(const Layer& source) {
    if (empty() || source.empty() || &source == this) return;
    const int w = width_ < source.width_ ? width_ : source.width_;
    const int h = height_ < source.height_ ? height_ : source.height_;
    for (int y = 0; y < h; ++y)
        std::memcpy(data() + static_cast<std::ptrdiff_t>(y) * stride(),
                    source.data() + static_cast<std::ptrdiff_t>(y) * source.stride(),
                    static_cast<std::size_t>(w) * 4);
}

} // namespace tavren::gfx
