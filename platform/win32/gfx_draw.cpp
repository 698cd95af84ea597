// DrawContext on a layer's GDI+ bitmap: transforms, paths, brushes, pens and images.
#include "platform/win32/gfx_gdiplus.h"

#include <cmath>

namespace tavren::gfx {

using namespace gdiplus_detail;
using namespace Gdiplus::DllExports;

using arguments::finite;
using arguments::finiteArea;

namespace {

// Turns paths, brushes, pens and images into GDI+ calls on the bitmap that a layer shares with its
// DIB. The fill and stroke methods follow one route: leave if the context is not valid, refuse bad
// geometry with kInvalidArgument, build temporary GDI+ objects through buildPath, makeBrush or
// makePen, draw, and let note record a failed call. Handles free those temporaries on every way
// out. Between calls the Context keeps the graphics object, with its transform, clip and
// smoothing, and the stack that save and restore work on. The target layer has to stay alive until
// the destructor has run.
struct PathDeleter {
    void operator()(Gdiplus::GpPath* p) const { GdipDeletePath(p); }
};
using PathHandle = std::unique_ptr<Gdiplus::GpPath, PathDeleter>;

struct PenDeleter {
    void operator()(Gdiplus::GpPen* p) const { GdipDeletePen(p); }
};
using PenHandle = std::unique_ptr<Gdiplus::GpPen, PenDeleter>;

PathHandle newPath() {
    Gdiplus::GpPath* p = nullptr;
    // Figures that cross themselves fill as alternating regions.
    if (GdipCreatePath(Gdiplus::FillModeAlternate, &p) != Gdiplus::Ok) return nullptr;
    return PathHandle(p);
}

// The path's figures as a GDI+ path; null for a non-finite or flat-arc geometry.
PathHandle buildPath(const Path& path) {
    PathHandle p = newPath();
    if (!p) return nullptr;
    // Values are checked before they reach GDI+, so one bad segment drops the whole path and the
    // handle frees what was built. A path without segments gives an empty GDI+ path, not null.
    for (const Path::Segment& s : path.segments()) {
        switch (s.kind) {
        case Path::SegmentKind::start:
            GdipStartPathFigure(p.get());
            break;
        case Path::SegmentKind::line:
            if (!finite(s.a) || !finite(s.b)) return nullptr;
            GdipAddPathLine(p.get(), s.a.x, s.a.y, s.b.x, s.b.y);
            break;
        // Here a is the corner of the ellipse's bounding box and b its width and height, while a
        // line uses them as its two end points. An arc that follows another segment of the same
        // figure is joined to it by a straight line.
        case Path::SegmentKind::arc:
            if (!finite(s.a) || !finite(s.b) || !finite(s.start) || !finite(s.sweep))
                return nullptr;
            if (std::fabs(s.b.x) < 1e-6f || std::fabs(s.b.y) < 1e-6f) return nullptr;
            GdipAddPathArc(p.get(), s.a.x, s.a.y, s.b.x, s.b.y, s.start, s.sweep);
            break;
        case Path::SegmentKind::close:
            GdipClosePathFigure(p.get());
            break;
        }
    }
    return p;
}

// Null comes with the reason in *status; success leaves *status alone. The width is in world
// units, so the transform scales it: 2 under scale(3, 3) draws 6 pixels wide.
PenHandle makePen(const Pen& pen, int* status) {
    if (!finite(pen.width) || pen.width <= 0) {
        *status = kInvalidArgument;
        return nullptr;
    }
    // GDI+ gives the pen its own copy of the brush, so this handle may free the brush on return.
    BrushHandle brush = makeBrush(pen.brush, status);
    if (!brush) return nullptr;
    Gdiplus::GpPen* p = nullptr;
    if (const auto s = GdipCreatePen2(brush.get(), pen.width, Gdiplus::UnitWorld, &p);
        s != Gdiplus::Ok) {
        *status = static_cast<int>(s);
        return nullptr;
    }
    if (pen.roundCaps) {
        GdipSetPenLineCap197819(p, Gdiplus::LineCapRound, Gdiplus::LineCapRound,
                                Gdiplus::DashCapRound);
        GdipSetPenLineJoin(p, Gdiplus::LineJoinRound);
    }
    return PenHandle(p);
}

} // namespace

BrushHandle gdiplus_detail::makeBrush(const Brush& brush, int* status) {
    // A case that breaks before its GDI+ call reports this value; one that breaks after a failed
    // call reports that call's status.
    Gdiplus::Status s = Gdiplus::InvalidParameter;
    switch (brush.kind) {
    case BrushKind::none:
        break;
    case BrushKind::solid: {
        Gdiplus::GpSolidFill* fill = nullptr;
        s = GdipCreateSolidFill(brush.colour, &fill);
        if (s == Gdiplus::Ok) return BrushHandle(fill);
        break;
    }
    case BrushKind::linear: {
        if (!finite(brush.start) || !finite(brush.end)) break;
        // Coinciding ends give the gradient no direction. Only exact equality is refused here.
        if (brush.start.x == brush.end.x && brush.start.y == brush.end.y) break;
        const Gdiplus::PointF from(brush.start.x, brush.start.y);
        const Gdiplus::PointF to(brush.end.x, brush.end.y);
        Gdiplus::GpLineGradient* line = nullptr;
        s = GdipCreateLineBrush(&from, &to, brush.from, brush.to, Gdiplus::WrapModeTile, &line);
        if (s == Gdiplus::Ok) return BrushHandle(line);
        break;
    }
    case BrushKind::ellipseGlow: {
        const RectF e = brush.ellipse;
        if (!finite(e) || std::fabs(e.width) < 1e-6f || std::fabs(e.height) < 1e-6f) break;
        // Needed only while the gradient is made, which keeps its own copy of the boundary. The
        // colour runs from brush.from at the centre to brush.to on the ellipse's edge.
        PathHandle outline = newPath();
        if (!outline) break;
        GdipAddPathEllipse(outline.get(), e.x, e.y, e.width, e.height);
        Gdiplus::GpPathGradient* glow = nullptr;
        s = GdipCreatePathGradientFromPath(outline.get(), &glow);
        if (s != Gdiplus::Ok) break;
        Gdiplus::ARGB surround = brush.to;
        // GDI+ reads the count and writes back how many colours it used, so it needs a variable.
        // One colour serves the whole edge.
        INT count = 1;
        GdipSetPathGradientCenterColor(glow, brush.from);
        GdipSetPathGradientSurroundColorsWithCount(glow, &surround, &count);
        return BrushHandle(glow);
    }
    }
    *status = static_cast<int>(s);
    return nullptr;
}

DrawContext::DrawContext(Layer& target) {
    if (target.empty() || !started()) {
        status = kInvalidArgument;
        return;
    }
    Gdiplus::GpGraphics* g = nullptr;
    if (const auto s = GdipGetImageGraphicsContext(surfaceOf(target)->bitmap, &g);
        s != Gdiplus::Ok) {
        status = static_cast<int>(s);
        return;
    }
    GdipSetSmoothingMode(g, Gdiplus::SmoothingModeAntiAlias);
    GdipSetTextRenderingHint(g, Gdiplus::TextRenderingHintAntiAliasGridFit);
    // Pixel centres at half units: a rectangle on whole units covers whole pixels, the same
    // pixels on every system.
    GdipSetPixelOffsetMode(g, Gdiplus::PixelOffsetModeHalf);
    // Assigned last, so a constructor that returned early has set status and leaves the destructor
    // no graphics object to delete.
    context_ = new Context{g, {}};
}

DrawContext::~DrawContext() {
    if (Context* c = contextOf(context_)) {
        // The layer's pixels are also read straight from memory, so pending drawing must land
        // there before the context goes.
        GdipFlush(c->graphics, Gdiplus::FlushIntentionSync);
        GdipDeleteGraphics(c->graphics);
        delete c;
    }
}

namespace {

// Keeps the latest failure: a success never resets status, so a caller can check once after
// several calls.
void note(int& status, Gdiplus::Status s) {
    if (s != Gdiplus::Ok) status = static_cast<int>(s);
}

} // namespace

void DrawContext::scale(float sx, float sy) {
    if (!valid()) return;
    // A zero factor would flatten the drawing and leave a transform that cannot be inverted.
    if (!finite(sx) || !finite(sy) || sx == 0 || sy == 0) {
        status = kInvalidArgument;
        return;
    }
    // Prepending applies the new step to coordinates before the existing transform. After
    // translate(10, 0) and scale(2, 2), x = 3 lands on 16; appending would give 26.
    note(status, GdipScaleWorldTransform(contextOf(context_)->graphics, sx, sy,
                                         Gdiplus::MatrixOrderPrepend));
}

void DrawContext::translate(float dx, float dy) {
    if (!valid()) return;
    if (!finite(dx) || !finite(dy)) {
        status = kInvalidArgument;
        return;
    }
    // Prepended as in scale, so the distance is in current units: after scale(2, 2), a dx of 5
    // moves by 10 pixels.
    note(status, GdipTranslateWorldTransform(contextOf(context_)->graphics, dx, dy,
                                             Gdiplus::MatrixOrderPrepend));
}

void DrawContext::save() {
    if (!valid()) return;
    Context* c = contextOf(context_);
    Gdiplus::GraphicsState state = 0;
    note(status, GdipSaveGraphics(c->graphics, &state));
    // GDI+ identifies a saved state by this number. Keeping the numbers on a stack makes restore
    // undo the latest save first.
    c->saved.push_back(state);
}

void DrawContext::restore() {
    if (!valid()) return;
    Context* c = contextOf(context_);
    // A restore without a matching save does nothing and is not recorded as a failure.
    if (c->saved.empty()) return;
    note(status, GdipRestoreGraphics(c->graphics, c->saved.back()));
    c->saved.pop_back();
}

void DrawContext::clipRect(RectF r) {
    if (!valid()) return;
    if (!finite(r)) {
        status = kInvalidArgument;
        return;
    }
    // Intersecting means a clip can only shrink. Wrap it in save and restore to get the wider area
    // back.
    note(status, GdipSetClipRect(contextOf(context_)->graphics, r.x, r.y, r.width, r.height,
                                 Gdiplus::CombineModeIntersect));
}

// Affects shape edges only; text follows the rendering hint set in the constructor. The setting
// holds until it is changed or a restore brings back an earlier one.
void DrawContext::setAntialias(bool on) {
    if (valid())
        note(status, GdipSetSmoothingMode(contextOf(context_)->graphics,
                                          on ? Gdiplus::SmoothingModeAntiAlias
                                             : Gdiplus::SmoothingModeNone));
}

void DrawContext::clear(Argb colour) {
    // Replaces the pixels, alpha included, instead of blending: a fully transparent colour erases.
    if (valid()) note(status, GdipGraphicsClear(contextOf(context_)->graphics, colour));
}

void DrawContext::fillPath(const Path& path, const Brush& brush) {
    if (!valid()) return;
    PathHandle p = buildPath(path);
    if (!p) {
        status = kInvalidArgument;
        return;
    }
    // On null, makeBrush has already written the reason to status, so nothing more is recorded
    // here.
    BrushHandle b = makeBrush(brush, &status);
    if (b) note(status, GdipFillPath(contextOf(context_)->graphics, b.get(), p.get()));
}

void DrawContext::strokePath(const Path& path, const Pen& pen) {
    if (!valid()) return;
    PathHandle p = buildPath(path);
    if (!p) {
        status = kInvalidArgument;
        return;
    }
    PenHandle gp = makePen(pen, &status);
    if (gp) note(status, GdipDrawPath(contextOf(context_)->graphics, gp.get(), p.get()));
}

void DrawContext::fillEllipse(RectF box, const Brush& brush) {
    if (!valid()) return;
    if (!finiteArea(box)) {
        status = kInvalidArgument;
        return;
    }
    BrushHandle b = makeBrush(brush, &status);
    if (b)
        note(status, GdipFillEllipse(contextOf(context_)->graphics, b.get(), box.x, box.y,
                                     box.width, box.height));
}

void DrawContext::strokeEllipse(RectF box, const Pen& pen) {
    if (!valid()) return;
    if (!finiteArea(box)) {
        status = kInvalidArgument;
        return;
    }
    // The line is centred on the ellipse's outline: a width of 4 reaches 2 units outside the box.
    PenHandle gp = makePen(pen, &status);
    if (gp)
        note(status, GdipDrawEllipse(contextOf(context_)->graphics, gp.get(), box.x, box.y,
                                     box.width, box.height));
}

void DrawContext::drawImage(const Layer& image, RectF dest, Filter filter) {
    if (!valid()) return;
    if (image.empty() || !finiteArea(dest)) {
        status = kInvalidArgument;
        return;
    }
    Gdiplus::GpGraphics* g = contextOf(context_)->graphics;
    // The mode belongs to the shared graphics object, so it is read here and put back at the end;
    // otherwise this filter would carry over to later images.
    Gdiplus::InterpolationMode before = Gdiplus::InterpolationModeDefault;
    GdipGetInterpolationMode(g, &before);
    GdipSetInterpolationMode(
        g, filter == Filter::nearest    ? Gdiplus::InterpolationModeNearestNeighbor
           : filter == Filter::bilinear ? Gdiplus::InterpolationModeHighQualityBilinear
                                        : Gdiplus::InterpolationModeHighQualityBicubic);
    // Mirrored tiling keeps the outermost pixels from fading against nothing as the filter
    // reaches past them.
    Gdiplus::GpImageAttributes* attributes = nullptr;
    if (GdipCreateImageAttributes(&attributes) == Gdiplus::Ok)
        GdipSetImageAttributesWrapMode(attributes, Gdiplus::WrapModeTileFlipXY, 0, FALSE);
    // The source rectangle is the whole image in pixels, stretched to dest. If the attributes
    // could not be made, the pointer is still null and the image is drawn without the mirrored
    // edge.
    note(status, GdipDrawImageRectRect(g, surfaceOf(image)->bitmap, dest.x, dest.y, dest.width,
                                       dest.height, 0, 0, static_cast<float>(image.width()),
                                       static_cast<float>(image.height()), Gdiplus::UnitPixel,
                                       attributes, nullptr, nullptr));
    if (attributes != nullptr) GdipDisposeImageAttributes(attributes);
    GdipSetInterpolationMode(g, before);
}

} // namespace tavren::gfx
