// Rendering the editor off-screen for the view tests, and reading its pixels in layout units.
#pragma once

#include "editor/editor_snapshot.h"
#include "editor/editor_state.h"
#include "plugin/plugin_instance.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

namespace tavren::viewtest {

struct Rgb {
    int r = 0;
    int g = 0;
    int b = 0;
};

inline Rgb rgbOf(std::uint32_t argb) {
    return {static_cast<int>((argb >> 16) & 0xFF), static_cast<int>((argb >> 8) & 0xFF),
            static_cast<int>(argb & 0xFF)};
}

// A straight-alpha ARGB colour painted over an opaque colour.
inline Rgb over(Rgb under, std::uint32_t argb) {
    const double a = static_cast<double>((argb >> 24) & 0xFF) / 255.0;
    const Rgb top = rgbOf(argb);
    const auto mix = [a](int u, int t) {
        return static_cast<int>(static_cast<double>(u) * (1.0 - a) + static_cast<double>(t) * a +
                                0.5);
    };
    return {mix(under.r, top.r), mix(under.g, top.g), mix(under.b, top.b)};
}

// The largest channel difference.
inline int distance(Rgb a, Rgb b) {
    return std::max({std::abs(a.r - b.r), std::abs(a.g - b.g), std::abs(a.b - b.b)});
}

// The colour of a two-colour vertical gradient at y.
inline Rgb gradientAt(std::uint32_t from, std::uint32_t to, float top, float bottom, float y) {
    const double t = (static_cast<double>(y) - top) / (static_cast<double>(bottom) - top);
    const Rgb a = rgbOf(from);
    const Rgb b = rgbOf(to);
    const auto mix = [t](int u, int v) {
        return static_cast<int>(static_cast<double>(u) + (v - u) * t + 0.5);
    };
    return {mix(a.r, b.r), mix(a.g, b.g), mix(a.b, b.b)};
}

inline std::ostream& operator<<(std::ostream& os, Rgb c) {
    return os << "rgb(" << c.r << ", " << c.g << ", " << c.b << ")";
}

// One instance, its editor state, and the last rendered frame at a zoom.
class EditorView : public ::testing::TestWithParam<float> {
protected:
    void SetUp() override { instance = std::make_unique<PluginInstance>(); }

    void TearDown() override {
        if (!HasFailure() || frame.empty()) return;
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        std::string name = std::string(info->test_suite_name()) + "_" + info->name();
        for (char& c : name)
            if (c == '/') c = '_';
        const auto path = std::filesystem::temp_directory_path() / ("tavren_" + name + ".png");
        if (gfx::writePng(frame, path.string()))
            std::cerr << "rendered frame written to " << path.string() << "\n";
    }

    float scale() const { return GetParam(); }

    void setParam(int index, float value) { instance->setParameter(index, value); }

    // Brings the frame up to date as the editor does; the background is re-drawn only when the
    // size changes.
    void render() {
        ASSERT_TRUE(renderEditorFrame(instance->editorHost(), state, scale(), picture));
    }

    // The pixel containing the layout point (x, y).
    Rgb at(const gfx::Layer& layer, float x, float y) const {
        const float sx = static_cast<float>(layer.width()) / 1140.0f;
        const float sy = static_cast<float>(layer.height()) / 680.0f;
        return rgbOf(layer.pixel(static_cast<int>(x * sx), static_cast<int>(y * sy)));
    }
    Rgb at(float x, float y) const { return at(frame, x, y); }

    // The smallest distance to the expected colour among the pixel at the layout point and its
    // eight neighbours: a stroke's centre may fall between two pixel rows.
    int nearest(float x, float y, Rgb expected) const {
        const float sx = static_cast<float>(frame.width()) / 1140.0f;
        const float sy = static_cast<float>(frame.height()) / 680.0f;
        const int px = static_cast<int>(x * sx);
        const int py = static_cast<int>(y * sy);
        int best = 1 << 20;
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx)
                best = std::min(best, distance(rgbOf(frame.pixel(px + dx, py + dy)), expected));
        return best;
    }

    // The brightest pixel around the layout point: where a thin outline crosses it.
    Rgb brightest(float x, float y) const {
        const float sx = static_cast<float>(frame.width()) / 1140.0f;
        const float sy = static_cast<float>(frame.height()) / 680.0f;
        const int px = static_cast<int>(x * sx);
        const int py = static_cast<int>(y * sy);
        Rgb best;
        for (int dy = -1; dy <= 1; ++dy) {
            for (int dx = -1; dx <= 1; ++dx) {
                const Rgb c = rgbOf(frame.pixel(px + dx, py + dy));
                if (c.r + c.g + c.b > best.r + best.g + best.b) best = c;
            }
        }
        return best;
    }

    std::unique_ptr<PluginInstance> instance;
    EditorState state;
    EditorPicture picture;
    gfx::Layer& background = picture.background;
    gfx::Layer& frame = picture.frame;
};

} // namespace tavren::viewtest
