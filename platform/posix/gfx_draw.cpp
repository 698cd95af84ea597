// DrawContext on a Cairo image surface: transforms, paths, brushes, pens and images.
#include "platform/posix/gfx_cairo.h"
#include "platform/stroke_coverage.h"

#include <glib-object.h>

#include <cmath>
#include <cstdint>
#include <numbers>
#include <vector>

namespace tavren::gfx {

using namespace cairo_detail;

using arguments::finite;
using arguments::finiteArea;

namespace {

constexpr double kDegrees = std::numbers::pi / 180.0;

void setColour(cairo_t* cr, Argb c) {
    cairo_set_source_rgba(cr, ((c >> 16) & 0xFF) / 255.0, ((c >> 8) & 0xFF) / 255.0,
                          (c & 0xFF) / 255.0, (c >> 24) / 255.0);
}

void addStop(cairo_pattern_t* p, double offset, Argb c) {
    cairo_pattern_add_color_stop_rgba(p, offset, ((c >> 16) & 0xFF) / 255.0,
                                      ((c >> 8) & 0xFF) / 255.0, (c & 0xFF) / 255.0,
                                      (c >> 24) / 255.0);
}

// An arc of the ellipse in box; Cairo connects it to the current point with a line, as a
// figure's segments are joined.
void addArc(cairo_t* cr, double x, double y, double w, double h, double startDeg, double sweepDeg) {
    cairo_matrix_t saved;
    cairo_get_matrix(cr, &saved);
    cairo_translate(cr, x + w / 2, y + h / 2);
    cairo_scale(cr, w / 2, h / 2);
    const double a0 = startDeg * kDegrees;
    const double a1 = (startDeg + sweepDeg) * kDegrees;
    if (sweepDeg >= 0)
        cairo_arc(cr, 0, 0, 1, a0, a1);
    else
        cairo_arc_negative(cr, 0, 0, 1, a0, a1);
    cairo_set_matrix(cr, &saved);
}

bool buildPath(cairo_t* cr, const Path& path) {
    cairo_new_path(cr);
    for (const Path::Segment& s : path.segments()) {
        switch (s.kind) {
        case Path::SegmentKind::start:
            cairo_new_sub_path(cr);
            break;
        case Path::SegmentKind::line:
            if (!finite(s.a) || !finite(s.b)) return false;
            if (cairo_has_current_point(cr))
                cairo_line_to(cr, s.a.x, s.a.y);
            else
                cairo_move_to(cr, s.a.x, s.a.y);
            cairo_line_to(cr, s.b.x, s.b.y);
            break;
        case Path::SegmentKind::arc:
            if (!finite(s.a) || !finite(s.b) || !finite(s.start) || !finite(s.sweep)) return false;
            // A flat box has no arc to draw (and no inverse for its scale).
            if (std::fabs(s.b.x) < 1e-6f || std::fabs(s.b.y) < 1e-6f) return false;
            addArc(cr, s.a.x, s.a.y, s.b.x, s.b.y, s.start, s.sweep);
            break;
        case Path::SegmentKind::close:
            cairo_close_path(cr);
            break;
        }
    }
    return true;
}

// The points of a path that is one open run of connected straight lines; empty otherwise.
std::vector<PointF> openPolyline(const Path& path) {
    std::vector<PointF> points;
    for (const Path::Segment& s : path.segments()) {
        if (s.kind == Path::SegmentKind::start && points.empty()) continue;
        if (s.kind != Path::SegmentKind::line) return {};
        if (points.empty())
            points.push_back(s.a);
        else if (s.a.x != points.back().x || s.a.y != points.back().y)
            return {};
        points.push_back(s.b);
    }
    return points;
}

// The premultiplied 32-bit pixel of a solid source, as the drawing service converts it: each
// premultiplied channel to sixteen bits, rounded, and its high byte.
std::uint32_t solidPixel(double r, double g, double b, double a) {
    const auto channel = [](double v) {
        return static_cast<std::uint32_t>(static_cast<std::uint16_t>(v * 65535.0 + 0.5)) >> 8;
    };
    return channel(a) << 24 | channel(r * a) << 16 | channel(g * a) << 8 | channel(b * a);
}

// A solid colour drawn source-over onto a 32-bit image, clipped to whole pixels, is blended
// straight from the stroker's cells into the pixels, with the very pixels a mask would give:
// the mask is never written nor read again. False (nothing drawn, the cells kept) where the
// drawing service has to composite.
bool blendStraight(cairo_t* cr, cairo_surface_t* surface, StrokeCoverage& coverage, RectI area) {
    if (cairo_get_operator(cr) != CAIRO_OPERATOR_OVER ||
        cairo_image_surface_get_format(surface) != CAIRO_FORMAT_ARGB32)
        return false;
    cairo_pattern_t* source = cairo_get_source(cr);
    double r = 0, g = 0, b = 0, a = 0;
    if (cairo_pattern_get_rgba(source, &r, &g, &b, &a) != CAIRO_STATUS_SUCCESS) return false;

    thread_local std::vector<RectI> clips;
    clips.clear();
    cairo_save(cr);
    cairo_identity_matrix(cr);
    cairo_rectangle_list_t* list = cairo_copy_clip_rectangle_list(cr);
    cairo_restore(cr);
    bool whole = list->status == CAIRO_STATUS_SUCCESS;
    for (int i = 0; whole && i < list->num_rectangles; ++i) {
        const cairo_rectangle_t& c = list->rectangles[i];
        const RectI pixels{static_cast<int>(c.x), static_cast<int>(c.y),
                           static_cast<int>(c.x + c.width), static_cast<int>(c.y + c.height)};
        whole = pixels.left == c.x && pixels.top == c.y && pixels.right == c.x + c.width &&
                pixels.bottom == c.y + c.height;
        if (pixels.left < area.right && pixels.right > area.left && pixels.top < area.bottom &&
            pixels.bottom > area.top)
            clips.push_back(pixels);
    }
    cairo_rectangle_list_destroy(list);
    if (!whole) return false;

    cairo_surface_flush(surface);
    auto* pixels = reinterpret_cast<std::uint32_t*>(cairo_image_surface_get_data(surface));
    const int stride = cairo_image_surface_get_stride(surface) / 4;
    coverage.blendOver(pixels, stride, solidPixel(r, g, b, a), clips);
    cairo_surface_mark_dirty_rectangle(surface, area.left, area.top, area.width(), area.height());
    return true;
}

// Strokes a straight open polyline through the area-coverage stroker: its coverage becomes an
// 8-bit mask that the pen's source is composited through, under the context's clip and
// operator as any other drawing. Taken for flat caps and mitred joins on an antialiased
// context drawing straight onto an image surface; false otherwise, and nothing is drawn.
bool strokeWithCoverage(cairo_t* cr, const Path& path, const Pen& pen) {
    if (pen.roundCaps || cairo_get_antialias(cr) == CAIRO_ANTIALIAS_NONE) return false;
    cairo_surface_t* surface = cairo_get_target(cr);
    if (cairo_get_group_target(cr) != surface ||
        cairo_surface_get_type(surface) != CAIRO_SURFACE_TYPE_IMAGE)
        return false;
    double offsetX = 0;
    double offsetY = 0;
    cairo_surface_get_device_offset(surface, &offsetX, &offsetY);
    if (offsetX != 0 || offsetY != 0) return false;
    const std::vector<PointF> points = openPolyline(path);
    if (points.size() < 2) return false;

    cairo_matrix_t m;
    cairo_get_matrix(cr, &m);
    // The editor thread strokes its traces every frame: the cells and the mask stay allocated
    // between them.
    thread_local StrokeCoverage coverage;
    thread_local std::vector<std::uint8_t> levels;
    const RectI area = coverage.cover(
        {m.xx, m.yx, m.xy, m.yy, m.x0, m.y0}, points, pen.width,
        {0, 0, cairo_image_surface_get_width(surface), cairo_image_surface_get_height(surface)});
    if (area.width() <= 0 || area.height() <= 0) return true;
    if (blendStraight(cr, surface, coverage, area)) return true;
    const int stride = cairo_format_stride_for_width(CAIRO_FORMAT_A8, area.width());
    levels.resize(static_cast<std::size_t>(stride) * static_cast<std::size_t>(area.height()));
    coverage.writeMask(levels.data(), stride);
    cairo_surface_t* mask = cairo_image_surface_create_for_data(
        levels.data(), CAIRO_FORMAT_A8, area.width(), area.height(), stride);
    cairo_save(cr);
    // The mask is placed in pixels; the source stays locked to the user space it was set in.
    cairo_identity_matrix(cr);
    cairo_mask_surface(cr, mask, area.left, area.top);
    cairo_restore(cr);
    cairo_surface_destroy(mask);
    return true;
}

void buildEllipse(cairo_t* cr, RectF box) {
    cairo_new_path(cr);
    cairo_new_sub_path(cr);
    addArc(cr, box.x, box.y, box.width, box.height, 0, 360);
    cairo_close_path(cr);
}

} // namespace

bool cairo_detail::setSource(cairo_t* cr, const Brush& brush) {
    switch (brush.kind) {
    case BrushKind::none:
        return false;
    case BrushKind::solid:
        setColour(cr, brush.colour);
        return true;
    case BrushKind::linear: {
        if (!finite(brush.start) || !finite(brush.end)) return false;
        if (brush.start.x == brush.end.x && brush.start.y == brush.end.y) return false;
        cairo_pattern_t* p =
            cairo_pattern_create_linear(brush.start.x, brush.start.y, brush.end.x, brush.end.y);
        addStop(p, 0, brush.from);
        addStop(p, 1, brush.to);
        cairo_pattern_set_extend(p, CAIRO_EXTEND_REPEAT);
        cairo_set_source(cr, p);
        cairo_pattern_destroy(p);
        return true;
    }
    case BrushKind::ellipseGlow: {
        const RectF e = brush.ellipse;
        if (!finite(e) || std::fabs(e.width) < 1e-6f || std::fabs(e.height) < 1e-6f) return false;
        cairo_pattern_t* p = cairo_pattern_create_radial(0, 0, 0, 0, 0, 1);
        addStop(p, 0, brush.from);
        addStop(p, 1, brush.to);
        cairo_pattern_set_extend(p, CAIRO_EXTEND_NONE);
        // The pattern matrix maps user space onto the unit circle of the gradient.
        cairo_matrix_t m;
        cairo_matrix_init_scale(&m, 2.0 / e.width, 2.0 / e.height);
        cairo_matrix_translate(&m, -(e.x + e.width / 2.0), -(e.y + e.height / 2.0));
        cairo_pattern_set_matrix(p, &m);
        cairo_set_source(cr, p);
        cairo_pattern_destroy(p);
        return true;
    }
    }
    return false;
}

DrawContext::DrawContext(Layer& target) {
    if (target.empty()) {
        status = kInvalidArgument;
        return;
    }
    cairo_t* cr = cairo_create(static_cast<cairo_surface_t*>(target.native()));
    if (cairo_status(cr) != CAIRO_STATUS_SUCCESS) {
        status = static_cast<int>(cairo_status(cr));
        cairo_destroy(cr);
        return;
    }
    cairo_set_antialias(cr, CAIRO_ANTIALIAS_GOOD);
    // Figures that cross themselves fill as alternating regions.
    cairo_set_fill_rule(cr, CAIRO_FILL_RULE_EVEN_ODD);
    context_ = cr;
}

DrawContext::~DrawContext() {
    if (extra_ != nullptr) g_object_unref(extra_);
    if (context_ != nullptr) {
        cairo_surface_flush(cairo_get_target(cairoOf(context_)));
        cairo_destroy(cairoOf(context_));
    }
}

void DrawContext::scale(float sx, float sy) {
    if (!valid()) return;
    if (!finite(sx) || !finite(sy) || sx == 0 || sy == 0) {
        status = kInvalidArgument;
        return;
    }
    cairo_scale(cairoOf(context_), sx, sy);
}

void DrawContext::translate(float dx, float dy) {
    if (!valid()) return;
    if (!finite(dx) || !finite(dy)) {
        status = kInvalidArgument;
        return;
    }
    cairo_translate(cairoOf(context_), dx, dy);
}

void DrawContext::save() {
    if (valid()) cairo_save(cairoOf(context_));
}

void DrawContext::restore() {
    if (valid()) cairo_restore(cairoOf(context_));
}

void DrawContext::clipRect(RectF r) {
    if (!valid()) return;
    if (!finite(r)) {
        status = kInvalidArgument;
        return;
    }
    cairo_t* cr = cairoOf(context_);
    cairo_new_path(cr);
    cairo_rectangle(cr, r.x, r.y, r.width, r.height);
    cairo_clip(cr);
}

void DrawContext::setAntialias(bool on) {
    if (valid())
        cairo_set_antialias(cairoOf(context_), on ? CAIRO_ANTIALIAS_GOOD : CAIRO_ANTIALIAS_NONE);
}

void DrawContext::clear(Argb colour) {
    if (!valid()) return;
    cairo_t* cr = cairoOf(context_);
    cairo_save(cr);
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    setColour(cr, colour);
    cairo_paint(cr);
    cairo_restore(cr);
}

void DrawContext::fillPath(const Path& path, const Brush& brush) {
    if (!valid()) return;
    cairo_t* cr = cairoOf(context_);
    if (!buildPath(cr, path) || !setSource(cr, brush)) {
        cairo_new_path(cr);
        status = kInvalidArgument;
        return;
    }
    cairo_fill(cr);
}

void DrawContext::strokePath(const Path& path, const Pen& pen) {
    if (!valid()) return;
    cairo_t* cr = cairoOf(context_);
    if (!finite(pen.width) || pen.width <= 0 || !buildPath(cr, path) || !setSource(cr, pen.brush)) {
        cairo_new_path(cr);
        status = kInvalidArgument;
        return;
    }
    if (strokeWithCoverage(cr, path, pen)) {
        cairo_new_path(cr);
        return;
    }
    cairo_set_line_width(cr, pen.width);
    cairo_set_line_cap(cr, pen.roundCaps ? CAIRO_LINE_CAP_ROUND : CAIRO_LINE_CAP_BUTT);
    cairo_set_line_join(cr, pen.roundCaps ? CAIRO_LINE_JOIN_ROUND : CAIRO_LINE_JOIN_MITER);
    cairo_stroke(cr);
}

void DrawContext::fillEllipse(RectF box, const Brush& brush) {
    if (!valid()) return;
    cairo_t* cr = cairoOf(context_);
    if (!finiteArea(box) || !setSource(cr, brush)) {
        status = kInvalidArgument;
        return;
    }
    buildEllipse(cr, box);
    cairo_fill(cr);
}

void DrawContext::strokeEllipse(RectF box, const Pen& pen) {
    if (!valid()) return;
    cairo_t* cr = cairoOf(context_);
    if (!finiteArea(box) || !finite(pen.width) || pen.width <= 0 || !setSource(cr, pen.brush)) {
        status = kInvalidArgument;
        return;
    }
    buildEllipse(cr, box);
    cairo_set_line_width(cr, pen.width);
    cairo_set_line_cap(cr, pen.roundCaps ? CAIRO_LINE_CAP_ROUND : CAIRO_LINE_CAP_BUTT);
    cairo_stroke(cr);
}

void DrawContext::drawImage(const Layer& image, RectF dest, Filter filter) {
    if (!valid()) return;
    if (image.empty() || !finiteArea(dest)) {
        status = kInvalidArgument;
        return;
    }
    cairo_t* cr = cairoOf(context_);
    cairo_save(cr);
    cairo_translate(cr, dest.x, dest.y);
    cairo_scale(cr, dest.width / image.width(), dest.height / image.height());
    cairo_set_source_surface(cr, static_cast<cairo_surface_t*>(image.native()), 0, 0);
    cairo_pattern_t* p = cairo_get_source(cr);
    // Padding keeps the outermost pixels from fading against nothing as the filter reaches
    // past them; the rectangle below keeps the padding itself off the target.
    cairo_pattern_set_extend(p, CAIRO_EXTEND_PAD);
    cairo_pattern_set_filter(p, filter == Filter::nearest    ? CAIRO_FILTER_NEAREST
                                : filter == Filter::bilinear ? CAIRO_FILTER_BILINEAR
                                                             : CAIRO_FILTER_BEST);
    cairo_new_path(cr);
    cairo_rectangle(cr, 0, 0, image.width(), image.height());
    cairo_fill(cr);
    cairo_restore(cr);
}

} // namespace tavren::gfx
