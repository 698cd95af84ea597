// Antialiased strokes of open polylines (flat caps, mitred joins) composited straight into a
// premultiplied ARGB32 pixel buffer. The coverage of each pixel is the exact area of the pixel
// that the stroke covers, accumulated from the signed areas of the stroke's edges: the cost
// follows the length of the edges and the width of the rows they touch, not how often the
// trace crosses itself. A general stroker resolves a jagged trace as one self-intersecting
// polygon, whose edge list it sorts on every sample row; the scope's trace of noise made that
// ten times dearer than a smooth one.
//
// The stroke is the union of one quadrilateral per segment and one join piece per corner (the
// mitre, or the bevel where the mitre would be longer than ten half widths). Where pieces
// overlap inside the stroke the coverage is capped at the whole pixel, so a translucent stroke
// is blended once, as one filled outline would be.
#pragma once

#include "platform/gfx.h"

#include <cstdint>
#include <span>
#include <vector>

namespace tavren::gfx {

// Pixels to draw on: rows `stride` bytes apart, each pixel one native-endian premultiplied
// ARGB32 value.
struct PixelTarget {
    std::uint8_t* data = nullptr;
    int stride = 0;
    int width = 0;
    int height = 0;
};

// User units to pixels: x' = xx x + xy y + x0, y' = yx x + yy y + y0.
struct AffineMap {
    double xx = 1, yx = 0, xy = 0, yy = 1, x0 = 0, y0 = 0;
};

// Accumulates the pieces of strokes and composites them. One instance keeps its cells between
// strokes, so that a frame of traces allocates once.
class StrokeCoverage {
public:
    // Strokes the polyline (user units) of the pen width in the colour (straight ARGB) over
    // the target, with the source-over rule, inside the clip (pixels, right and bottom
    // exclusive). Nothing is drawn for fewer than two points, a width that is not positive or
    // a point that is not finite.
    void strokePolyline(PixelTarget target, RectI clip, const AffineMap& map,
                        std::span<const PointF> points, float width, Argb colour);

private:
    struct Vec {
        double x = 0;
        double y = 0;
    };
    struct Corner {
        enum Kind { none, split, wedge } kind = none;
        double side = 0; // the half width, signed towards the outer side of the turn
        bool mitre = false;
        Vec from;  // the outer corner of the incoming segment
        Vec to;    // the outer corner of the outgoing segment
        Vec tip;   // the mitre's tip, or the middle of the bevel
        Vec inner; // where the two inner edges cross
    };
    void begin(RectI region);
    void addPiece(std::span<const Vec> corners);
    void addEdge(double x0, double y0, double x1, double y1);
    void addRowSpan(double y0, double y1, double x0, double x1);
    void markCells(int row, int first, int end);
    void compositeOver(PixelTarget target, Argb colour, RectI drawn);

    std::vector<Corner> corners_;
    std::vector<Vec> pieces_; // the corners of every piece of one stroke, in pixels
    std::vector<std::uint8_t> pieceSizes_;
    RectI region_;
    int rowCells_ = 0;
    std::vector<float> cells_;  // signed area per pixel, region rows of rowCells_ cells
    std::vector<int> rowFirst_; // first and one past the last cell each row has touched
    std::vector<int> rowEnd_;
    std::vector<std::uint64_t> touched_; // one bit per cell that holds an area
    std::size_t rowWords_ = 0;
};

} // namespace tavren::gfx
