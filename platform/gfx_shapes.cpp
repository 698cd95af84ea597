// The drawing service's plain values (brushes, pens, paths, narrow-text widening, the BMP
// encoding of a layer), the moves of a layer, and the shapes that are only a path handed to the
// system's stroke or fill. None of it touches the system, so the same code serves every build.
#include "platform/gfx.h"

#include <utility>

namespace tavren::gfx {

Brush Brush::solid(Argb colour) {
    Brush b;
    b.kind = BrushKind::solid;
    b.colour = colour;
    return b;
}

Brush Brush::linear(PointF start, Argb from, PointF end, Argb to) {
    Brush b;
    b.kind = BrushKind::linear;
    b.start = start;
    b.end = end;
    b.from = from;
    b.to = to;
    return b;
}

// The centre and surround colours go into the same from and to fields that a linear brush uses, so
// code reading them must look at kind first.
Brush Brush::ellipseGlow(RectF ellipse, Argb centre, Argb surround) {
    Brush b;
    b.kind = BrushKind::ellipseGlow;
    b.ellipse = ellipse;
    b.from = centre;
    b.to = surround;
    return b;
}

Pen Pen::solid(Argb colour, float width, bool roundCaps) {
    return Pen{Brush::solid(colour), width, roundCaps};
}

// The pen keeps its own copy of the brush, so the caller's brush may change or go away afterwards.
Pen Pen::withBrush(const Brush& brush, float width, bool roundCaps) {
    return Pen{brush, width, roundCaps};
}

// Only a marker is stored, its points unused. It still counts as a segment, so empty() is false
// after this call even though nothing has been outlined yet.
void Path::startFigure() {
    segments_.push_back({SegmentKind::start, {}, {}});
}

void Path::addLine(PointF from, PointF to) {
    segments_.push_back({SegmentKind::line, from, to});
}

void Path::addArc(RectF box, float startDegrees, float sweepDegrees) {
    segments_.push_back(
        {SegmentKind::arc, {box.x, box.y}, {box.width, box.height}, startDegrees, sweepDegrees});
}

// Each neighbouring pair becomes one line, so n points give n - 1 segments; an empty span or a
// single point adds nothing.
void Path::addPolyline(std::span<const PointF> points) {
    for (std::size_t i = 1; i < points.size(); ++i)
        addLine(points[i - 1], points[i]);
}

void Path::closeFigure() {
    segments_.push_back({SegmentKind::close, {}, {}});
}

// The corner square is limited by the shorter side so that opposite arcs cannot overlap. A 10 x 4
// rectangle with radius 3 asks for d = 6 and gets 4, which turns its left and right ends into half
// circles.
Path roundRectPath(RectF r, float radius) {
    Path path;
    float d = 2 * radius;
    if (r.width < d) d = r.width;
    if (r.height < d) d = r.height;
    // Three lines are enough here, as closing the figure draws the left side. A zero or negative
    // radius also ends up in this branch.
    if (d <= 0.5f) {
        path.addLine({r.x, r.y}, {r.x + r.width, r.y});
        path.addLine({r.x + r.width, r.y}, {r.x + r.width, r.y + r.height});
        path.addLine({r.x + r.width, r.y + r.height}, {r.x, r.y + r.height});
        path.closeFigure();
        return path;
    }
    // The arcs run clockwise from the left end of the top-left corner. Their order matters: the
    // straight sides are not added but come from the line that connects each arc to the previous
    // one, and from the close.
    path.addArc({r.x, r.y, d, d}, 180, 90);
    path.addArc({r.x + r.width - d, r.y, d, d}, 270, 90);
    path.addArc({r.x + r.width - d, r.y + r.height - d, d, d}, 0, 90);
    path.addArc({r.x, r.y + r.height - d, d, d}, 90, 90);
    path.closeFigure();
    return path;
}

std::string widenBytes(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size());
    for (char c : bytes) {
        // Where plain char is signed, a byte above 0x7F would be negative and pass the test below
        // as ASCII, hence the unsigned value.
        const auto u = static_cast<unsigned char>(c);
        if (u < 0x80) {
            out.push_back(c);
        } else {
            // Two bytes hold any value from 0x80 to 0xFF: 0xE9 becomes 0xC3 (0xC0 | 3) and 0xA9
            // (0x80 | 0x29).
            out.push_back(static_cast<char>(0xC0 | (u >> 6)));
            out.push_back(static_cast<char>(0x80 | (u & 0x3F)));
        }
    }
    return out;
}

namespace {

// Shifting puts the low byte first whatever the machine's own byte order; bits above the lower 16
// are dropped.
void put16(std::vector<std::uint8_t>& out, std::uint32_t v) {
    out.push_back(static_cast<std::uint8_t>(v));
    out.push_back(static_cast<std::uint8_t>(v >> 8));
}

void put32(std::vector<std::uint8_t>& out, std::uint32_t v) {
    put16(out, v & 0xFFFF);
    put16(out, v >> 16);
}

} // namespace

std::vector<std::uint8_t> encodeBmp24(const Layer& layer) {
    std::vector<std::uint8_t> out;
    if (layer.empty()) return out;
    const auto w = static_cast<std::uint32_t>(layer.width());
    const auto h = static_cast<std::uint32_t>(layer.height());
    // Rows are rounded up to a multiple of four bytes, as BMP requires: a width of 5 needs 15
    // bytes and takes 16.
    const std::uint32_t rowBytes = (w * 3 + 3) & ~3u;
    const std::uint32_t imageBytes = rowBytes * h;
    // 54 is the 14-byte file header plus the 40-byte info header, and so also the offset of the
    // first pixel written below.
    out.reserve(54 + imageBytes);
    out.push_back('B');
    out.push_back('M');
    put32(out, 54 + imageBytes);
    put32(out, 0);
    put32(out, 54);
    put32(out, 40);
    put32(out, w);
    put32(out, h); // positive: bottom-up rows
    put16(out, 1);
    put16(out, 24);
    put32(out, 0); // uncompressed
    put32(out, imageBytes);
    // No resolution and no palette counts: readers take the defaults.
    put32(out, 0);
    put32(out, 0);
    put32(out, 0);
    put32(out, 0);
    // The test comes before the decrement, so the unsigned counter visits h - 1 down to 0 without
    // wrapping.
    for (std::uint32_t row = h; row-- > 0;) {
        for (std::uint32_t x = 0; x < w; ++x) {
            const std::uint32_t p = layer.pixel(static_cast<int>(x), static_cast<int>(row));
            // Low byte first gives blue, green, red. The values stay premultiplied, so a
            // translucent pixel appears as if laid over black.
            out.push_back(static_cast<std::uint8_t>(p));
            out.push_back(static_cast<std::uint8_t>(p >> 8));
            out.push_back(static_cast<std::uint8_t>(p >> 16));
        }
        for (std::uint32_t pad = w * 3; pad < rowBytes; ++pad)
            out.push_back(0);
    }
    return out;
}

Layer::Layer(Layer&& other) noexcept
    : surface_(std::exchange(other.surface_, nullptr)), width_(std::exchange(other.width_, 0)),
      height_(std::exchange(other.height_, 0)) {}

Layer& Layer::operator=(Layer&& other) noexcept {
    // Without this test a self-move would release the very surface it is meant to keep.
    if (this != &other) {
        release();
        // The source is left empty with zero size, so only one layer ever owns the surface and
        // frees it.
        surface_ = std::exchange(other.surface_, nullptr);
        width_ = std::exchange(other.width_, 0);
        height_ = std::exchange(other.height_, 0);
    }
    return *this;
}

void DrawContext::fillRect(RectF r, const Brush& brush) {
    Path path;
    path.addLine({r.x, r.y}, {r.x + r.width, r.y});
    path.addLine({r.x + r.width, r.y}, {r.x + r.width, r.y + r.height});
    path.addLine({r.x + r.width, r.y + r.height}, {r.x, r.y + r.height});
    path.closeFigure();
    fillPath(path, brush);
}

void DrawContext::strokeRect(RectF r, const Pen& pen) {
    // Radius 0 makes d zero, which selects the plain rectangle with its closed, joined corners.
    strokePath(roundRectPath(r, 0), pen);
}

void DrawContext::drawLine(PointF from, PointF to, const Pen& pen) {
    Path path;
    path.addLine(from, to);
    strokePath(path, pen);
}

void DrawContext::drawArc(RectF box, float startDegrees, float sweepDegrees, const Pen& pen) {
    Path path;
    path.addArc(box, startDegrees, sweepDegrees);
    strokePath(path, pen);
}

void DrawContext::drawPolyline(std::span<const PointF> points, const Pen& pen) {
    if (points.size() < 2) return;
    Path path;
    path.addPolyline(points);
    strokePath(path, pen);
}

void DrawContext::fillPolygon(std::span<const PointF> points, const Brush& brush) {
    // Fewer than three points enclose no area; from three on, closeFigure supplies the last edge,
    // so callers need not repeat the first point.
    if (points.size() < 3) return;
    Path path;
    path.addPolyline(points);
    path.closeFigure();
    fillPath(path, brush);
}

} // namespace tavren::gfx
