// 2D drawing on off-screen layers: the editor, the update panel and the feedback snapshot draw
// through this service only. Everything is premultiplied 32-bit ARGB (alpha in the top byte) and
// every coordinate a DrawContext receives is in its own user units, mapped to pixels by the
// context's transform (the editor scales layout units by uiScale).
//
// Text is UTF-8 throughout. Texts that are built from narrow bytes (each byte one character) go
// through widenBytes first, so a byte above 0x7F shows as the same Latin-1 character it would
// show as when widened to UTF-16.
//
// A failing call never throws and never stops drawing: it leaves its part undrawn and records a
// non-zero code in DrawContext::status.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tavren::gfx {

using Argb = std::uint32_t; // 0xAARRGGBB, straight (not premultiplied) in brushes and pens

struct PointF {
    float x = 0;
    float y = 0;
};

struct SizeF {
    float width = 0;
    float height = 0;
};

struct RectF {
    float x = 0;
    float y = 0;
    float width = 0;
    float height = 0;
};

// A pixel rectangle, right and bottom exclusive.
struct RectI {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
    int width() const { return right - left; }
    int height() const { return bottom - top; }
};

// ---------------------------------------------------------------------------------------------
// Layer: an off-screen premultiplied ARGB32 surface of a pixel size. Also serves as an image
// (drawImage) and as the source of a window copy (window::present) or a screenshot.

class Layer {
public:
    Layer() = default;
    Layer(const Layer&) = delete;
    Layer& operator=(const Layer&) = delete;
    Layer(Layer&& other) noexcept;
    Layer& operator=(Layer&& other) noexcept;
    ~Layer() { release(); }

    // Makes a width x height surface cleared to fully transparent, replacing any earlier one.
    // False (and empty) when a size is below 1 or the surface cannot be made.
    bool create(int width, int height);
    // Frees the surface; an empty layer stays empty.
    void release();
    bool empty() const { return surface_ == nullptr; }
    int width() const { return width_; }
    int height() const { return height_; }

    // Premultiplied ARGB of one pixel; 0 outside the layer or when empty.
    std::uint32_t pixel(int x, int y) const;
    // Raw rows: stride() bytes apart, each pixel one native-endian uint32 as pixel() returns.
    // Null / 0 when empty. Call markDirty() after writing through data().
    const std::uint8_t* data() const;
    std::uint8_t* data();
    int stride() const;
    void markDirty();

    // Fills every pixel with one colour (straight ARGB, stored premultiplied).
    void clear(Argb colour);
    // Copies source's pixels over this layer's at the same coordinates (no blending); the part
    // that does not fit either layer is left alone. This is the background-to-frame block copy.
    void copyFrom(const Layer& source);
    // The same for the pixels of one rectangle only (clamped to both layers).
    void copyFrom(const Layer& source, RectI area);

    // The implementation's surface, for the platform layer only.
    void* native() const { return surface_; }

private:
    void* surface_ = nullptr;
    int width_ = 0;
    int height_ = 0;
};

// Writes the layer as a PNG file (straight alpha as PNG wants it). False on failure.
bool writePng(const Layer& layer, const std::string& path);
// Loads a PNG file into layer (replacing its surface). False on failure.
bool readPng(Layer& layer, const std::string& path);
// The layer as a bottom-up 24-bit BMP file image (alpha dropped), as the feedback screenshot
// sends it. Empty for an empty layer.
std::vector<std::uint8_t> encodeBmp24(const Layer& layer);

// Turns narrow text (one byte = one character, Latin-1) into UTF-8.
std::string widenBytes(std::string_view bytes);

// ---------------------------------------------------------------------------------------------
// Brushes and pens: plain values, built where they are used.

enum class BrushKind { none, solid, linear, ellipseGlow };

struct Brush {
    BrushKind kind = BrushKind::none;
    Argb colour = 0; // solid
    // linear: colour `from` at point `start` to colour `to` at point `end`; the gradient
    // repeats (tile wrap) beyond the two points along its direction.
    PointF start;
    PointF end;
    Argb from = 0;
    Argb to = 0;
    // ellipseGlow (a path gradient over an ellipse): `from` at the centre of `ellipse` blending
    // to `to` at its outline; nothing is painted outside the ellipse.
    RectF ellipse;

    static Brush solid(Argb colour);
    static Brush linear(PointF start, Argb from, PointF end, Argb to);
    static Brush ellipseGlow(RectF ellipse, Argb centre, Argb surround = 0x00000000);
};

struct Pen {
    Brush brush;
    float width = 1;
    bool roundCaps = false; // round line caps (and round joins); flat caps and mitred joins else

    static Pen solid(Argb colour, float width, bool roundCaps = false);
    static Pen withBrush(const Brush& brush, float width, bool roundCaps = false);
};

// ---------------------------------------------------------------------------------------------
// Path: figures of lines and circular/elliptical arcs. Angles are in degrees, clockwise from the
// positive x axis (y grows downwards), as the editor's knob and round-rect geometry is written.

class Path {
public:
    // Starts a new open figure; the next line or arc begins without a connecting line.
    void startFigure();
    // A line segment; connected to the end of the figure's previous segment by a line.
    void addLine(PointF from, PointF to);
    // An arc of the ellipse inscribed in box, from startDegrees sweeping sweepDegrees (positive
    // sweeps clockwise); connected to the figure's previous segment by a line.
    void addArc(RectF box, float startDegrees, float sweepDegrees);
    // Connected straight segments through the points.
    void addPolyline(std::span<const PointF> points);
    // Closes the current figure with a line back to its first point.
    void closeFigure();
    bool empty() const { return segments_.empty(); }

    enum class SegmentKind { start, line, arc, close };
    struct Segment {
        SegmentKind kind;
        PointF a; // line: from; arc: box position
        PointF b; // line: to;   arc: box size
        float start = 0;
        float sweep = 0;
    };
    const std::vector<Segment>& segments() const { return segments_; }

private:
    std::vector<Segment> segments_;
};

// The rounded-rectangle figure: four 90-degree arcs on d x d squares, d = min(2 * radius,
// width, height); a plain rectangle when d <= 0.5.
Path roundRectPath(RectF rect, float radius);

// ---------------------------------------------------------------------------------------------
// Fonts and text.

struct Font {
    std::string family;     // as asked for
    std::string usedFamily; // the family that actually draws (the system sans-serif fallback)
    float pixelSize = 0;    // height of the em in user units
    bool bold = false;
    bool valid = false; // false: no font could be made; texts with it are not drawn
};

// A font of the family at a pixel size in user units. A family the system does not have is
// replaced by the system's sans-serif; usedFamily tells which one is used.
Font loadFont(std::string_view family, float pixelSize, bool bold);

enum class Align { nearEdge = 0, centre = 1, farEdge = 2 };

struct TextFormat {
    Align horizontal = Align::nearEdge;
    Align vertical = Align::nearEdge;
    bool noWrap = false;   // keep one line (otherwise wrap words at the rectangle's width)
    bool ellipsis = false; // cut a line that does not fit with "…"
};

// ---------------------------------------------------------------------------------------------
// DrawContext: drawing on one layer. Anti-aliasing is on. Transform calls compose with the
// current transform (the new one applies first to coordinates, as a prepended world transform).

enum class Filter { nearest, bilinear, bicubic };

class DrawContext {
public:
    explicit DrawContext(Layer& target);
    DrawContext(const DrawContext&) = delete;
    DrawContext& operator=(const DrawContext&) = delete;
    ~DrawContext();

    bool valid() const { return context_ != nullptr; }
    // The last non-zero failure code of any call; recorded, never acted on.
    int status = 0;

    void scale(float sx, float sy);
    void translate(float dx, float dy);
    // Saves / restores transform and clip.
    void save();
    void restore();
    // Narrows the clip to the rectangle (user units).
    void clipRect(RectF rect);
    // Turns anti-aliasing off or back on (on by default).
    void setAntialias(bool on);

    // Replaces every pixel inside the clip by the colour (no blending).
    void clear(Argb colour);

    void fillPath(const Path& path, const Brush& brush);
    void strokePath(const Path& path, const Pen& pen);
    void fillRect(RectF rect, const Brush& brush);
    void strokeRect(RectF rect, const Pen& pen);
    void fillEllipse(RectF box, const Brush& brush);
    void strokeEllipse(RectF box, const Pen& pen);
    void drawLine(PointF from, PointF to, const Pen& pen);
    void drawArc(RectF box, float startDegrees, float sweepDegrees, const Pen& pen);
    void drawPolyline(std::span<const PointF> points, const Pen& pen);
    void fillPolygon(std::span<const PointF> points, const Brush& brush);

    // Text in a layout rectangle. A rectangle of zero width and height places the text at its
    // point: near alignment puts the text's left (top) edge there, centre centres it on the
    // point, far puts its right (bottom) edge there. Otherwise the text is aligned in the
    // rectangle, wrapped at its width unless noWrap, and clipped to it.
    void drawText(std::string_view text, const Font& font, const Brush& brush, RectF layout,
                  const TextFormat& format = {});
    // Width and height of the text on one line (maxWidth 0), or wrapped at maxWidth.
    SizeF measureText(std::string_view text, const Font& font, float maxWidth = 0);

    // Draws the whole image scaled into dest (user units).
    void drawImage(const Layer& image, RectF dest, Filter filter = Filter::bicubic);

private:
    void* context_ = nullptr;
    void* extra_ = nullptr;
};

} // namespace tavren::gfx
