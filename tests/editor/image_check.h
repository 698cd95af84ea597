// Pixel helpers for tests that look at rendered layers: channel access, tolerant comparison, the
// ink box of a drawing, and a PNG of the layer written next to the test when a check fails.
#pragma once

#include "platform/gfx.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <string>

namespace tavren::test {

inline int alphaOf(std::uint32_t p) {
    return static_cast<int>(p >> 24);
}
inline int redOf(std::uint32_t p) {
    return static_cast<int>((p >> 16) & 0xFF);
}
inline int greenOf(std::uint32_t p) {
    return static_cast<int>((p >> 8) & 0xFF);
}
inline int blueOf(std::uint32_t p) {
    return static_cast<int>(p & 0xFF);
}

// Every channel of the premultiplied pixel within tolerance of the expected value.
inline bool near(std::uint32_t actual, std::uint32_t expected, int tolerance = 2) {
    for (int shift = 0; shift < 32; shift += 8) {
        const int a = static_cast<int>((actual >> shift) & 0xFF);
        const int e = static_cast<int>((expected >> shift) & 0xFF);
        if (std::abs(a - e) > tolerance) return false;
    }
    return true;
}

// Bounds of the pixels whose alpha exceeds the threshold; empty when there is none.
inline gfx::RectI inkBox(const gfx::Layer& layer, int alphaThreshold = 40) {
    gfx::RectI box{layer.width(), layer.height(), 0, 0};
    for (int y = 0; y < layer.height(); ++y)
        for (int x = 0; x < layer.width(); ++x)
            if (alphaOf(layer.pixel(x, y)) > alphaThreshold) {
                box.left = std::min(box.left, x);
                box.top = std::min(box.top, y);
                box.right = std::max(box.right, x + 1);
                box.bottom = std::max(box.bottom, y + 1);
            }
    if (box.right <= box.left) return {};
    return box;
}

// Writes the layer to "<test name>.png" in the working folder when the current test failed.
inline void keepImageOnFailure(const gfx::Layer& layer, const std::string& tag = {}) {
    if (!::testing::Test::HasFailure()) return;
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = std::string(info->test_suite_name()) + "." + info->name() + tag + ".png";
    for (char& c : name)
        if (c == '/') c = '_';
    if (gfx::writePng(layer, name)) std::fprintf(stderr, "image written to %s\n", name.c_str());
}

} // namespace tavren::test
