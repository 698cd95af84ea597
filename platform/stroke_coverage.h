// The coverage of antialiased strokes of open polylines (flat caps, mitred joins), as an 8-bit
// mask to composite the pen's colour through. The coverage of each pixel is the exact area of the
// pixel that the stroke covers, accumulated from the signed areas of the stroke's edges: the cost
// follows the length of the edges and the width of the rows they touch, not how often the
// trace crosses itself. A general stroker resolves a jagged trace as one self-intersecting
// polygon, whose edge list it sorts on every sample row; the scope's trace of noise made that
// ten times dearer than a smooth one.
//
// The stroke is the union of one quadrilateral per segment and one join piece per corner (the
// mitre, or the bevel where the mitre would be longer than ten half widths); neighbouring
// segments meet on the bisector of their corner where it fits. Where the stroke overlaps itself
// the coverage is capped at the whole pixel, so a translucent stroke is blended once, as one
// filled outline would be.
#pragma once

#include "platform/gfx.h"

#include <cstdint>
#include <span>
#include <vector>

namespace tavren::gfx {

// User units to pixels: x' = xx x + xy y + x0, y' = yx x + yy y + y0.
struct AffineMap {
    double xx = 1, yx = 0, xy = 0, yy = 1, x0 = 0, y0 = 0;
};

// Accumulates the pieces of a stroke and turns them into an 8-bit coverage mask. One instance
// keeps its cells between strokes, so that a frame of traces allocates once.
class StrokeCoverage {
public:
    // Lays out the coverage of the polyline (user units) of the pen width, within bounds
    // (pixels, right and bottom exclusive), and returns the rectangle of pixels it may cover:
    // empty for nothing to draw (fewer than two distinct points, a width that is not positive,
    // a point that is not finite, or nothing inside the bounds).
    RectI cover(const AffineMap& map, std::span<const PointF> points, float width, RectI bounds);
    // Writes the coverage of the last cover() as levels 0..255 into a mask of that rectangle's
    // size, rows stride bytes apart, every pixel of it, and empties the cells for the next one.
    void writeMask(std::uint8_t* mask, int stride);
    // Composites a premultiplied 0xAARRGGBB colour through the coverage of the last cover()
    // onto premultiplied 32-bit pixels (rows stride pixels apart, the same origin as the
    // bounds), source over, only inside the clip rectangles (pixels, not overlapping), with the
    // very pixels of the colour composited through writeMask's mask; empties the cells as
    // writeMask does.
    void blendOver(std::uint32_t* pixels, int stride, std::uint32_t colour,
                   std::span<const RectI> clips);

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
    // Writes the levels of one row of the region from its first touched cell (set in first)
    // and empties its cells; the levels outside are left as they were. Returns the end of the
    // levels written: 0 for a row that holds no coverage.
    int rowLevels(int row, std::uint8_t* levels, int& first);
    static void markCells(std::uint64_t* words, int first, int end);

    // The stroke's points, without repeats, and its segments' unit directions, lengths and
    // the length each one's start corner took; kept between strokes with the cells.
    std::vector<Vec> points_;
    std::vector<Vec> along_;
    std::vector<double> lengths_;
    std::vector<double> usedAtStart_;
    std::vector<Corner> corners_;
    std::vector<Vec> pieces_; // the corners of every piece of one stroke, in pixels
    std::vector<std::uint32_t> pieceSizes_;
    std::vector<Vec> leftEdge_; // the piece being built, along either edge
    std::vector<Vec> rightEdge_;
    RectI region_;
    int rowCells_ = 0;
    std::vector<float> cells_; // signed area per pixel, region rows of rowCells_ cells
    // One bit per cell that holds an area; a row's lowest and highest bits are its bounds.
    std::vector<std::uint64_t> touched_;
    std::size_t rowWords_ = 0;
    std::vector<std::uint8_t> rowMask_; // blendOver's levels of one row
};

} // namespace tavren::gfx
