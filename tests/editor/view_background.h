// The editor's static background as a fresh instance draws it, for tests that check what a
// window shows at places where nothing moves.
#pragma once

#include "editor/editor_layout.h"
#include "editor/editor_paint.h"
#include "editor/editor_state.h"
#include "plugin/plugin_instance.h"

#include <cstdint>
#include <map>
#include <memory>
#include <utility>

namespace tavren::viewtest {

// The background pixel (0xAARRGGBB) at pixel (x, y) of a client of width x height, drawn once
// per size.
inline std::uint32_t editorBackgroundPixel(int x, int y, int width, int height) {
    static std::map<std::pair<int, int>, gfx::Layer> layers;
    gfx::Layer& layer = layers[{width, height}];
    if (layer.empty() && layer.create(width, height)) {
        auto instance = std::make_unique<PluginInstance>();
        EditorState state;
        gfx::DrawContext dc(layer);
        dc.scale(static_cast<float>(width) / layout::kSurfaceWidth,
                 static_cast<float>(height) / layout::kSurfaceHeight);
        paintBackground(dc, instance->editorHost(), state);
    }
    return layer.pixel(x, y);
}

// The same without alpha, as an X window's pixel reads.
inline std::uint32_t editorBackgroundRgb(int x, int y, int width, int height) {
    return editorBackgroundPixel(x, y, width, height) & 0x00FFFFFFu;
}

} // namespace tavren::viewtest
