#include "editor/editor_picture.h"

#include <algorithm>
#include <cmath>

namespace tavren {

namespace {

bool overlaps(const gfx::RectI& a, const gfx::RectI& b) {
    return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

bool contains(const gfx::RectI& outer, const gfx::RectI& inner) {
    return outer.left <= inner.left && outer.top <= inner.top && inner.right <= outer.right &&
           inner.bottom <= outer.bottom;
}

// Adds the rectangle unless one already there holds it, dropping those it holds.
void addChanged(std::vector<gfx::RectI>& changed, const gfx::RectI& r) {
    for (const gfx::RectI& c : changed)
        if (contains(c, r)) return;
    std::erase_if(changed, [&](const gfx::RectI& c) { return contains(r, c); });
    changed.push_back(r);
}

// Whether no other view's cell reaches into the view's cell.
bool aloneInCell(int view, int width, int height) {
    const gfx::RectI cell = viewPixels(view, width, height);
    for (int v = 0; v < kFrameViewCount; ++v)
        if (v != view && overlaps(viewPixels(v, width, height), cell)) return false;
    return true;
}

} // namespace

void EditorPicture::release() {
    background.release();
    frame.release();
    scratch.release();
    faces.release();
    faceKept = {};
    whole = false;
    changed.clear();
}

gfx::RectI viewPixels(int view, int width, int height) {
    const layout::Rect cell = viewCell(view);
    const float sx = static_cast<float>(width) / layout::kSurfaceWidth;
    const float sy = static_cast<float>(height) / layout::kSurfaceHeight;
    gfx::RectI r{static_cast<int>(std::floor(static_cast<float>(cell.left) * sx)),
                 static_cast<int>(std::floor(static_cast<float>(cell.top) * sy)),
                 static_cast<int>(std::ceil(static_cast<float>(cell.right) * sx)),
                 static_cast<int>(std::ceil(static_cast<float>(cell.bottom) * sy))};
    r.left = std::clamp(r.left, 0, width);
    r.right = std::clamp(r.right, 0, width);
    r.top = std::clamp(r.top, 0, height);
    r.bottom = std::clamp(r.bottom, 0, height);
    return r;
}

bool composeEditorFrame(EditorPicture& picture, const EditorHost& host, EditorState& state,
                        int width, int height, KnobBases bases) {
    picture.changed.clear();
    if (width < 1 || height < 1) return false;
    const float sx = static_cast<float>(width) / layout::kSurfaceWidth;
    const float sy = static_cast<float>(height) / layout::kSurfaceHeight;

    if (picture.background.width() != width || picture.background.height() != height) {
        picture.whole = false;
        picture.faceKept = {};
        if (!picture.background.create(width, height)) return false;
        gfx::DrawContext dc(picture.background);
        dc.scale(sx, sy);
        paintBackground(dc, host, state, bases);
    }
    if (picture.frame.width() != width || picture.frame.height() != height) {
        picture.whole = false;
        if (!picture.frame.create(width, height)) return false;
    }

    std::array<bool, kFrameViewCount> redraw{};
    std::vector<std::uint32_t> now;
    for (int v = 0; v < kFrameViewCount; ++v) {
        auto& shown = picture.shown[static_cast<std::size_t>(v)];
        viewInputs(v, host, state, now);
        if (!picture.whole || now != shown) {
            shown.swap(now);
            redraw[static_cast<std::size_t>(v)] = true;
        }
    }

    if (!picture.whole) {
        picture.frame.copyFrom(picture.background);
        gfx::DrawContext dc(picture.frame);
        if (!dc.valid()) return false;
        dc.scale(sx, sy);
        for (int v = 0; v < kFrameViewCount; ++v)
            drawView(v, dc, host, state, bases);
        picture.whole = true;
        picture.changed.push_back({0, 0, width, height});
        return true;
    }

    for (int v = 0; v < kFrameViewCount; ++v)
        if (redraw[static_cast<std::size_t>(v)])
            addChanged(picture.changed, viewPixels(v, width, height));
    std::erase_if(picture.changed,
                  [](const gfx::RectI& r) { return r.width() <= 0 || r.height() <= 0; });
    if (picture.changed.empty()) return true;

    // A changed view that no other view reaches into is drawn straight onto the frame, over its
    // cell's background or its kept face (a view draws only inside its cell). The face is
    // drawn again only when what it shows changed.
    std::array<bool, kFrameViewCount> alone{};
    std::array<bool, kFrameViewCount> fromFace{};
    std::vector<gfx::RectI> shared;
    for (int v = 0; v < kFrameViewCount; ++v) {
        const auto i = static_cast<std::size_t>(v);
        alone[i] = redraw[i] && aloneInCell(v, width, height);
        if (!alone[i] || !hasFace(v)) continue;
        faceInputs(v, host, state, now);
        if (!picture.faceKept[i] || now != picture.faceShown[i]) {
            if (picture.faces.width() != width || picture.faces.height() != height) {
                picture.faceKept = {};
                if (!picture.faces.create(width, height)) return false;
            }
            picture.faces.copyFrom(picture.background, viewPixels(v, width, height));
            gfx::DrawContext dc(picture.faces);
            if (!dc.valid()) return false;
            dc.scale(sx, sy);
            drawViewFace(v, dc, host, state);
            picture.faceShown[i].swap(now);
            picture.faceKept[i] = true;
        }
        fromFace[i] = true;
    }
    for (const gfx::RectI& r : picture.changed) {
        bool own = false;
        for (int v = 0; v < kFrameViewCount && !own; ++v) {
            const gfx::RectI cell = viewPixels(v, width, height);
            own = alone[static_cast<std::size_t>(v)] && cell.left == r.left && cell.top == r.top &&
                  cell.right == r.right && cell.bottom == r.bottom;
        }
        if (!own) shared.push_back(r);
    }
    if (std::find(alone.begin(), alone.end(), true) != alone.end()) {
        for (int v = 0; v < kFrameViewCount; ++v) {
            const auto i = static_cast<std::size_t>(v);
            if (alone[i])
                picture.frame.copyFrom(fromFace[i] ? picture.faces : picture.background,
                                       viewPixels(v, width, height));
        }
        gfx::DrawContext dc(picture.frame);
        if (!dc.valid()) return false;
        dc.scale(sx, sy);
        for (int v = 0; v < kFrameViewCount; ++v) {
            const auto i = static_cast<std::size_t>(v);
            if (fromFace[i])
                drawViewMoving(v, dc, host);
            else if (alone[i])
                drawView(v, dc, host, state, bases);
        }
    }
    if (shared.empty()) return true;

    // The views reaching into the other changed cells are drawn whole, unclipped, over the
    // background on a scratch layer, and only those cells are taken from it: a clip edge
    // crossing a drawing would round the pixels along it differently from a whole frame.
    if (picture.scratch.width() != width || picture.scratch.height() != height) {
        if (!picture.scratch.create(width, height)) return false;
    }
    for (const gfx::RectI& r : shared)
        picture.scratch.copyFrom(picture.background, r);
    {
        gfx::DrawContext dc(picture.scratch);
        if (!dc.valid()) return false;
        dc.scale(sx, sy);
        // Every view reaching into a changed cell is drawn again, unchanged ones too, so that
        // what lies over and under a changed view stacks as in a whole frame.
        for (int v = 0; v < kFrameViewCount; ++v) {
            const gfx::RectI cell = viewPixels(v, width, height);
            if (std::any_of(shared.begin(), shared.end(),
                            [&](const gfx::RectI& r) { return overlaps(r, cell); }))
                drawView(v, dc, host, state, bases);
        }
    }
    for (const gfx::RectI& r : shared)
        picture.frame.copyFrom(picture.scratch, r);
    return true;
}

} // namespace tavren
