#include "platform/stroke_coverage.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstring>

#include <emmintrin.h>

namespace tavren::gfx {

namespace {

// A mitre longer than this many half widths becomes a bevel, as in the drawing services the
// other strokes go through.
constexpr double kMitreLimit = 10.0;

bool finite(PointF p) {
    return std::isfinite(p.x) && std::isfinite(p.y);
}

// The running sum of a row's cells and its levels, four cells a step: a serial sum waits on
// each addition in turn, which made the rows that a trace of noise crosses all along the
// slowest part of the mask. Empties the cells it reads and returns the sum after them; the
// cells from first to stop that do not fill a step are left to the caller.
float denseLevels(float* line, std::uint8_t* levels, int first, int stop) {
    const __m128 absMask = _mm_castsi128_ps(_mm_set1_epi32(0x7fffffff));
    const __m128 whole = _mm_set1_ps(1.0f);
    const __m128 full = _mm_set1_ps(255.0f);
    const __m128 half = _mm_set1_ps(0.5f);
    __m128 carry = _mm_setzero_ps();
    for (int c = first; c + 4 <= stop; c += 4) {
        __m128 v = _mm_loadu_ps(line + c);
        _mm_storeu_ps(line + c, _mm_setzero_ps());
        v = _mm_add_ps(v, _mm_castsi128_ps(_mm_slli_si128(_mm_castps_si128(v), 4)));
        v = _mm_add_ps(v, _mm_castsi128_ps(_mm_slli_si128(_mm_castps_si128(v), 8)));
        v = _mm_add_ps(v, carry);
        carry = _mm_shuffle_ps(v, v, _MM_SHUFFLE(3, 3, 3, 3));
        const __m128 level =
            _mm_add_ps(_mm_mul_ps(_mm_min_ps(_mm_and_ps(v, absMask), whole), full), half);
        __m128i bytes = _mm_cvttps_epi32(level);
        bytes = _mm_packs_epi32(bytes, bytes);
        bytes = _mm_packus_epi16(bytes, bytes);
        const auto four = static_cast<std::uint32_t>(_mm_cvtsi128_si32(bytes));
        std::memcpy(levels + c, &four, sizeof four);
    }
    return _mm_cvtss_f32(carry);
}

// The set bits of a word by halving sums: the standard library's count is a call into the
// compiler's runtime unless the build may assume the processor's own instruction.
inline int bitCount(std::uint64_t v) {
    v -= (v >> 1) & 0x5555555555555555u;
    v = (v & 0x3333333333333333u) + ((v >> 2) & 0x3333333333333333u);
    v = (v + (v >> 4)) & 0x0F0F0F0F0F0F0F0Fu;
    return static_cast<int>((v * 0x0101010101010101u) >> 56);
}

// Source-over of a premultiplied colour through 8-bit levels onto premultiplied pixels, rounded
// as the drawing service rounds a solid colour through a mask: the colour times the level,
// then the pixel times the complement of that alpha, each product divided by 255 to the
// nearest, the two added with saturation. Four pixels a step; sixteen empty levels are passed
// over. Within a step no level is tested: a level of 0 gives the pixel back and a full level of
// an opaque colour gives the colour, by the same rounding, and over a trace of noise those tests
// went the unexpected way a third of the time.
void blendRow(std::uint32_t* pixels, const std::uint8_t* levels, int count, std::uint32_t colour) {
    const __m128i zero = _mm_setzero_si128();
    const __m128i half = _mm_set1_epi16(0x80);
    const __m128i scale = _mm_set1_epi16(0x101);
    const __m128i full = _mm_set1_epi16(0xFF);
    const __m128i pen = _mm_unpacklo_epi8(_mm_set1_epi32(static_cast<int>(colour)), zero);
    const auto times = [&](__m128i a, __m128i b) {
        return _mm_mulhi_epu16(_mm_adds_epu16(_mm_mullo_epi16(a, b), half), scale);
    };
    // Two pixels in 16-bit lanes, with their two levels spread over their channels.
    const auto over = [&](__m128i dst, __m128i level) {
        const __m128i src = times(pen, level);
        const __m128i alpha = _mm_shufflehi_epi16(_mm_shufflelo_epi16(src, _MM_SHUFFLE(3, 3, 3, 3)),
                                                  _MM_SHUFFLE(3, 3, 3, 3));
        return std::pair{src, times(dst, _mm_xor_si128(alpha, full))};
    };
    const auto blendFour = [&](int at) {
        std::uint32_t four;
        std::memcpy(&four, levels + at, sizeof four);
        const __m128i dst = _mm_loadu_si128(reinterpret_cast<const __m128i*>(pixels + at));
        __m128i spread = _mm_unpacklo_epi8(_mm_cvtsi32_si128(static_cast<int>(four)), zero);
        spread = _mm_unpacklo_epi16(spread, spread); // l0 l0 l1 l1 l2 l2 l3 l3
        const __m128i lowLevels = _mm_unpacklo_epi32(spread, spread);
        const __m128i highLevels = _mm_unpackhi_epi32(spread, spread);
        const auto [srcLow, keptLow] = over(_mm_unpacklo_epi8(dst, zero), lowLevels);
        const auto [srcHigh, keptHigh] = over(_mm_unpackhi_epi8(dst, zero), highLevels);
        const __m128i result =
            _mm_adds_epu8(_mm_packus_epi16(srcLow, srcHigh), _mm_packus_epi16(keptLow, keptHigh));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(pixels + at), result);
    };
    int i = 0;
    // Sixteen levels at a time, so that the empty stretches between the trace's crossings of
    // a row are passed over in one test.
    for (; i + 16 <= count; i += 16) {
        const __m128i sixteen = _mm_loadu_si128(reinterpret_cast<const __m128i*>(levels + i));
        if (_mm_movemask_epi8(_mm_cmpeq_epi8(sixteen, zero)) == 0xFFFF) continue;
        for (int at = i; at < i + 16; at += 4)
            blendFour(at);
    }
    for (; i + 4 <= count; i += 4)
        blendFour(i);
    for (; i < count; ++i) {
        if (levels[i] == 0) continue;
        const __m128i dst = _mm_unpacklo_epi8(_mm_cvtsi32_si128(static_cast<int>(pixels[i])), zero);
        const auto [src, kept] = over(dst, _mm_set1_epi16(static_cast<short>(levels[i])));
        const __m128i result =
            _mm_adds_epu8(_mm_packus_epi16(src, zero), _mm_packus_epi16(kept, zero));
        pixels[i] = static_cast<std::uint32_t>(_mm_cvtsi128_si32(result));
    }
}

} // namespace

RectI StrokeCoverage::cover(const AffineMap& map, std::span<const PointF> points, float width,
                            RectI bounds) {
    region_ = {};
    if (points.size() < 2 || !std::isfinite(width) || width <= 0) return {};
    for (const PointF& p : points)
        if (!finite(p)) return {};

    // Consecutive equal points make no segment (a flat cap of zero length draws nothing).
    std::vector<Vec>& at = points_;
    at.clear();
    for (const PointF& p : points) {
        const Vec v{p.x, p.y};
        if (at.empty() || v.x != at.back().x || v.y != at.back().y) at.push_back(v);
    }
    if (at.size() < 2) return {};

    const double half = static_cast<double>(width) / 2.0;
    const std::size_t segments = at.size() - 1;
    std::vector<Vec>& along = along_;
    std::vector<double>& length = lengths_;
    along.resize(segments);
    length.resize(segments);
    for (std::size_t i = 0; i < segments; ++i) {
        const double dx = at[i + 1].x - at[i].x;
        const double dy = at[i + 1].y - at[i].y;
        length[i] = std::hypot(dx, dy);
        along[i] = {dx / length[i], dy / length[i]};
    }

    // The corners. Where it fits, two segments meet on the bisector of their corner: each
    // segment's piece ends there, the mitre (or half the bevel) on the outer side and the
    // crossing of the inner edges on the inner side, so that neighbouring pieces share that
    // edge instead of overlapping. Overlapping pieces whose edges pass through the same pixel
    // would count it twice; at the sharp corners of a trace of noise that showed as blunt,
    // bright tips. A corner whose inner crossing lies beyond either segment's length keeps
    // whole segments and a separate join piece.
    corners_.assign(at.size(), Corner{});
    std::vector<double>& usedAtStart = usedAtStart_;
    usedAtStart.assign(segments, 0.0);
    for (std::size_t j = 1; j + 1 < at.size(); ++j) {
        const Vec u = along[j - 1];
        const Vec v = along[j];
        Corner& c = corners_[j];
        const double cross = u.x * v.y - u.y * v.x;
        const double dot = u.x * v.x + u.y * v.y;
        if (cross == 0.0 && dot < 0.0) {
            c.kind = Corner::none; // the trace turns straight back: no wedge to fill
            continue;
        }
        const Vec p = at[j];
        c.side = cross > 0.0 ? -half : half;
        const Vec inNormal{-u.y * c.side, u.x * c.side};
        const Vec outNormal{-v.y * c.side, v.x * c.side};
        c.from = {p.x + inNormal.x, p.y + inNormal.y};
        c.to = {p.x + outNormal.x, p.y + outNormal.y};
        c.mitre = kMitreLimit * kMitreLimit * (1.0 + dot) >= 2.0;
        const double reach = 1.0 / (1.0 + dot);
        const Vec bisector{(inNormal.x + outNormal.x) * reach, (inNormal.y + outNormal.y) * reach};
        c.tip = c.mitre ? Vec{p.x + bisector.x, p.y + bisector.y}
                        : Vec{(c.from.x + c.to.x) / 2.0, (c.from.y + c.to.y) / 2.0};
        c.inner = {p.x - bisector.x, p.y - bisector.y};
        const double depth = -c.side * cross * reach;
        const bool fits = std::isfinite(depth) && depth <= length[j - 1] - usedAtStart[j - 1] &&
                          depth <= length[j];
        c.kind = fits ? Corner::split : Corner::wedge;
        if (fits) usedAtStart[j] = depth;
    }

    // The pieces in pixels, and their bounds, before any cell is touched. Segments that meet
    // on bisectors make one piece: the outline along their left edges and back along their
    // right edges, so the edges they share are not laid out twice. A piece ends at either end
    // of the polyline and at a corner that keeps whole segments, which gets a wedge of its own.
    pieces_.clear();
    pieceSizes_.clear();
    const auto toPixels = [&map](Vec c) {
        return Vec{map.xx * c.x + map.xy * c.y + map.x0, map.yx * c.x + map.yy * c.y + map.y0};
    };
    const auto emit = [&](std::span<const Vec> forward, std::span<const Vec> back) {
        for (const Vec& c : forward)
            pieces_.push_back(toPixels(c));
        for (auto c = back.rbegin(); c != back.rend(); ++c)
            pieces_.push_back(toPixels(*c));
        pieceSizes_.push_back(static_cast<std::uint32_t>(forward.size() + back.size()));
    };
    leftEdge_.clear();
    rightEdge_.clear();
    for (std::size_t i = 0; i < segments; ++i) {
        const Vec n{-along[i].y * half, along[i].x * half};
        const Vec a = at[i];
        const Vec b = at[i + 1];
        if (i == 0 || corners_[i].kind != Corner::split) {
            leftEdge_.push_back({a.x + n.x, a.y + n.y});
            rightEdge_.push_back({a.x - n.x, a.y - n.y});
        }
        const Corner& end = corners_[i + 1];
        if (i + 1 < segments && end.kind == Corner::split) {
            std::vector<Vec>& outer = end.side > 0 ? leftEdge_ : rightEdge_;
            std::vector<Vec>& inner = end.side > 0 ? rightEdge_ : leftEdge_;
            if (!end.mitre) outer.push_back(end.from);
            outer.push_back(end.tip);
            if (!end.mitre) outer.push_back(end.to);
            inner.push_back(end.inner);
            continue;
        }
        leftEdge_.push_back({b.x + n.x, b.y + n.y});
        rightEdge_.push_back({b.x - n.x, b.y - n.y});
        emit(leftEdge_, rightEdge_);
        leftEdge_.clear();
        rightEdge_.clear();
        if (i + 1 < segments && end.kind == Corner::wedge) {
            const std::array<Vec, 4> wedge{b, end.from, end.tip, end.to};
            const std::array<Vec, 3> bevel{b, end.from, end.to};
            emit(end.mitre ? std::span<const Vec>(wedge) : std::span<const Vec>(bevel), {});
        }
    }

    double left = pieces_.front().x;
    double right = left;
    double top = pieces_.front().y;
    double bottom = top;
    for (const Vec& p : pieces_) {
        left = std::min(left, p.x);
        right = std::max(right, p.x);
        top = std::min(top, p.y);
        bottom = std::max(bottom, p.y);
    }
    // Everything left of the bounds still counts: its area is accumulated into the first
    // column.
    const RectI region{std::max(bounds.left, static_cast<int>(std::floor(left))),
                       std::max(bounds.top, static_cast<int>(std::floor(top))),
                       std::min(bounds.right, static_cast<int>(std::ceil(right)) + 1),
                       std::min(bounds.bottom, static_cast<int>(std::ceil(bottom)) + 1)};
    if (region.right <= region.left || region.bottom <= region.top) return {};

    begin(region);
    std::size_t first = 0;
    for (const std::uint32_t size : pieceSizes_) {
        addPiece(std::span<const Vec>(pieces_).subspan(first, size));
        first += size;
    }
    return region;
}

void StrokeCoverage::begin(RectI region) {
    region_ = region;
    rowCells_ = region.width() + 2;
    const auto rows = static_cast<std::size_t>(region.height());
    const std::size_t cells = rows * static_cast<std::size_t>(rowCells_);
    // writeMask leaves every cell it read at zero, so cells only grow here.
    if (cells_.size() < cells) cells_.resize(cells, 0.0f);
    rowWords_ = (static_cast<std::size_t>(rowCells_) + 63) / 64;
    if (touched_.size() < rows * rowWords_) touched_.resize(rows * rowWords_, 0);
}

void StrokeCoverage::addPiece(std::span<const Vec> corners) {
    // Every piece is wound the same way, so that where pieces overlap their areas add up
    // instead of cancelling.
    double area = 0;
    for (std::size_t i = 0; i < corners.size(); ++i) {
        const Vec& a = corners[i];
        const Vec& b = corners[(i + 1) % corners.size()];
        area += a.x * b.y - b.x * a.y;
    }
    if (area == 0.0) return;
    const double ox = region_.left;
    const double oy = region_.top;
    for (std::size_t i = 0; i < corners.size(); ++i) {
        const Vec& a = corners[i];
        const Vec& b = corners[(i + 1) % corners.size()];
        if (area > 0)
            addEdge(a.x - ox, a.y - oy, b.x - ox, b.y - oy);
        else
            addEdge(b.x - ox, b.y - oy, a.x - ox, a.y - oy);
    }
}

void StrokeCoverage::addEdge(double x0, double y0, double x1, double y1) {
    if (y0 == y1) return;
    // The parts of the edge beyond the region's sides are moved onto them: left of the region
    // an edge still covers the whole row of every pixel, right of it none.
    const double w = region_.width();
    std::array<double, 4> cuts{0.0, 1.0, 1.0, 1.0};
    int count = 1;
    for (const double side : {0.0, w}) {
        if ((x0 - side) * (x1 - side) < 0.0)
            cuts[static_cast<std::size_t>(count++)] = (side - x0) / (x1 - x0);
    }
    if (count == 3 && cuts[1] > cuts[2]) std::swap(cuts[1], cuts[2]);
    cuts[static_cast<std::size_t>(count)] = 1.0;
    for (int i = 0; i < count; ++i) {
        const double t0 = cuts[static_cast<std::size_t>(i)];
        const double t1 = cuts[static_cast<std::size_t>(i + 1)];
        const double ya = y0 + (y1 - y0) * t0;
        const double yb = y0 + (y1 - y0) * t1;
        const double xa = std::clamp(x0 + (x1 - x0) * t0, 0.0, w);
        const double xb = std::clamp(x0 + (x1 - x0) * t1, 0.0, w);
        addRowSpan(ya, yb, xa, xb);
    }
}

inline void StrokeCoverage::markCells(std::uint64_t* words, int first, int end) {
    if (end - first == 2 && (first & 63) != 63) {
        // A steep edge: the pixel it crosses and the one right of it.
        words[first >> 6] |= std::uint64_t{3} << (first & 63);
        return;
    }
    for (int c = first; c < end;) {
        // The cells from c to the end of its word (or of the span) in one step.
        const int inWord = std::min(end - c, 64 - (c & 63));
        const std::uint64_t run =
            inWord == 64 ? ~std::uint64_t{0} : (std::uint64_t{1} << inWord) - 1;
        words[c >> 6] |= run << (c & 63);
        c += inWord;
    }
}

// One edge inside the region's columns, row by row: each pixel gets the signed area between
// the edge and the pixel's right side, its right neighbour the rest of the row's height, so
// that a running sum along the row is the covered part of each pixel.
void StrokeCoverage::addRowSpan(double y0, double y1, double x0, double x1) {
    if (y0 == y1) return;
    float sign = 1.0f;
    if (y0 > y1) {
        std::swap(y0, y1);
        std::swap(x0, x1);
        sign = -1.0f;
    }
    const double h = region_.height();
    if (y1 <= 0.0 || y0 >= h) return;
    const double slope = (x1 - x0) / (y1 - y0);
    if (y0 < 0.0) {
        x0 -= y0 * slope;
        y0 = 0.0;
    }
    y1 = std::min(y1, h);
    // Within the region single precision is exact to a ten-thousandth of a pixel; every
    // coordinate is at or right of and below its corner, so truncation is the floor.
    const auto floorOf = [](float v) { return static_cast<int>(v); };
    const auto ceilOf = [](float v) {
        const int whole = static_cast<int>(v);
        return whole + (static_cast<float>(whole) < v ? 1 : 0);
    };
    const auto top = static_cast<float>(y0);
    const auto bottom = static_cast<float>(y1);
    const auto step = static_cast<float>(slope);
    const auto right = static_cast<float>(region_.width());
    auto x = static_cast<float>(x0);
    // The cells are reached through locals: the stores into them could otherwise alias the
    // members the row step reads, and each row would load those again.
    float* const cells = cells_.data();
    const auto rowCells = static_cast<std::size_t>(rowCells_);
    std::uint64_t* const touched = touched_.data();
    const std::size_t rowWords = rowWords_;

    // The part of the edge in one row, dy of the row's height, from x to next.
    const auto crossRow = [&](int row, float dy, float next) {
        const float d = dy * sign;
        float* line = cells + static_cast<std::size_t>(row) * rowCells;
        const float lo = std::min(x, next);
        const float hi = std::max(x, next);
        const int loCell = floorOf(lo);
        const auto loFloor = static_cast<float>(loCell);
        const int hiCell = ceilOf(hi);
        int last = loCell + 1;
        if (hiCell <= loCell + 1) {
            // The edge stays within one pixel of the row.
            const float inside = 0.5f * (x + next) - loFloor;
            line[loCell] += d - d * inside;
            line[loCell + 1] += d * inside;
        } else {
            const float s = 1.0f / (hi - lo);
            const float loPart = lo - loFloor;
            const float firstArea = 0.5f * s * (1.0f - loPart) * (1.0f - loPart);
            const float hiPart = hi - static_cast<float>(hiCell - 1);
            const float lastArea = 0.5f * s * hiPart * hiPart;
            line[loCell] += d * firstArea;
            if (hiCell == loCell + 2) {
                line[loCell + 1] += d * (1.0f - firstArea - lastArea);
            } else {
                const float second = s * (1.5f - loPart);
                line[loCell + 1] += d * (second - firstArea);
                for (int c = loCell + 2; c < hiCell - 1; ++c)
                    line[c] += d * s;
                const float before = second + static_cast<float>(hiCell - loCell - 3) * s;
                line[hiCell - 1] += d * (1.0f - before - lastArea);
            }
            line[hiCell] += d * lastArea;
            last = hiCell;
        }
        markCells(touched + static_cast<std::size_t>(row) * rowWords, loCell, last + 1);
        x = next;
    };
    // The far end of the edge in each row is clamped: a steep edge that ends a hair past the
    // region's side through rounding stays inside the row's cells.
    const auto partRow = [&](int row) {
        const float dy =
            std::min(static_cast<float>(row + 1), bottom) - std::max(static_cast<float>(row), top);
        crossRow(row, dy, std::clamp(x + step * dy, 0.0f, right));
    };

    // A partial first row, the whole rows, a partial last row. A whole row's height is exactly
    // one, so its step is the slope itself.
    int row = floorOf(top);
    const int wholeFirst = ceilOf(top);
    const int wholeEnd = std::max(floorOf(bottom), wholeFirst);
    const int rowEnd = ceilOf(bottom);
    if (row < wholeFirst) partRow(row++);
    while (row < wholeEnd) {
        float next = std::clamp(x + step, 0.0f, right);
        const int cell = floorOf(std::min(x, next));
        if (ceilOf(std::max(x, next)) > cell + 1 || (cell & 63) == 63) {
            crossRow(row, 1.0f, next);
            ++row;
            continue;
        }
        // A steep edge stays in one column for many rows: those rows touch the same two cells
        // and the same bits, so the run goes down the column with the row step's arithmetic
        // and none of its cases.
        const auto loFloor = static_cast<float>(cell);
        const float hiFloor = loFloor + 1.0f;
        float* line = cells + static_cast<std::size_t>(row) * rowCells + cell;
        std::uint64_t* word = touched + static_cast<std::size_t>(row) * rowWords +
                              static_cast<std::size_t>(cell >> 6);
        const std::uint64_t bits = std::uint64_t{3} << (cell & 63);
        for (;;) {
            const float inside = 0.5f * (x + next) - loFloor;
            line[0] += sign - sign * inside;
            line[1] += sign * inside;
            *word |= bits;
            x = next;
            if (++row >= wholeEnd) break;
            line += rowCells;
            word += rowWords;
            next = std::clamp(x + step, 0.0f, right);
            // x lies within the column, so the row stays in it when next does, unless both sit
            // on its right side: the floor and ceiling of the row's ends, as float comparisons.
            if (next < loFloor || next > hiFloor || (next == hiFloor && x == hiFloor)) break;
        }
    }
    for (; row < rowEnd; ++row)
        partRow(row);
}

void StrokeCoverage::writeMask(std::uint8_t* mask, int stride) {
    const auto w = static_cast<std::size_t>(region_.width());
    for (int row = 0; row < region_.height(); ++row) {
        std::uint8_t* line = mask + static_cast<std::ptrdiff_t>(row) * stride;
        std::memset(line, 0, w);
        int first = 0;
        rowLevels(row, line, first);
    }
    region_ = {};
}

void StrokeCoverage::blendOver(std::uint32_t* pixels, int stride, std::uint32_t colour,
                               std::span<const RectI> clips) {
    const int w = region_.width();
    // One row of levels at a time, while it is still in the cache.
    rowMask_.resize(static_cast<std::size_t>(w));
    for (int row = 0; row < region_.height(); ++row) {
        int touchedFirst = 0;
        const int stop = rowLevels(row, rowMask_.data(), touchedFirst);
        if (stop == 0) continue;
        // Levels left of the row's first touched cell and from stop on are zero.
        const int first = region_.left + touchedFirst;
        const int y = region_.top + row;
        std::uint32_t* line = pixels + static_cast<std::ptrdiff_t>(y) * stride;
        for (const RectI& clip : clips) {
            if (y < clip.top || y >= clip.bottom) continue;
            const int left = std::max(clip.left, first);
            const int right = std::min(clip.right, region_.left + stop);
            if (left < right)
                blendRow(line + left, rowMask_.data() + (left - region_.left), right - left,
                         colour);
        }
    }
    region_ = {};
}

int StrokeCoverage::rowLevels(int row, std::uint8_t* levels, int& first) {
    const int w = region_.width();
    std::uint64_t* words = touched_.data() + static_cast<std::size_t>(row) * rowWords_;
    // The row's bounds from its touched bits: every span an edge marks sets all its cells' bits,
    // so the lowest and the highest are the first and last cells any edge touched. Keeping
    // them apart cost two more stores for every row an edge crosses.
    int firstWord = 0;
    const int wordCount = static_cast<int>(rowWords_);
    while (firstWord < wordCount && words[firstWord] == 0)
        ++firstWord;
    if (firstWord == wordCount) return 0;
    int lastWord = wordCount - 1;
    while (words[lastWord] == 0)
        --lastWord;
    first = firstWord * 64 + std::countr_zero(words[firstWord]);
    const int end = lastWord * 64 + 64 - std::countl_zero(words[lastWord]);
    float* line =
        cells_.data() + static_cast<std::size_t>(row) * static_cast<std::size_t>(rowCells_);
    const auto levelOf = [](float sum) {
        return static_cast<std::uint8_t>(std::min(std::fabs(sum), 1.0f) * 255.0f + 0.5f);
    };
    int touchedCount = 0;
    for (int word = firstWord; word <= lastWord; ++word)
        touchedCount += bitCount(words[word]);
    float sum = 0.0f;
    if (touchedCount * 4 >= end - first) {
        // A row the edges cross all along (a trace of noise): every cell, four at a time.
        std::fill(words + firstWord, words + lastWord + 1, std::uint64_t{0});
        const int stop = std::min(end, w);
        sum = denseLevels(line, levels, first, stop);
        for (int c = first + std::max(stop - first, 0) / 4 * 4; c < stop; ++c) {
            sum += line[c];
            line[c] = 0.0f;
            levels[c] = levelOf(sum);
        }
        std::fill(line + stop, line + end, 0.0f);
        return stop;
    }
    if (first < w) std::fill(levels + first, levels + std::min(end, w), std::uint8_t{0});
    // Between two touched cells the running sum stays as it is: a run inside the stroke
    // (or along a flat edge that covers every pixel of it in part) takes one level.
    std::uint8_t level = 0;
    int previous = first;
    for (int word = firstWord; word <= lastWord; ++word) {
        std::uint64_t bits = words[word];
        words[word] = 0;
        while (bits != 0) {
            const int c = word * 64 + std::countr_zero(bits);
            bits &= bits - 1;
            const int runEnd = std::min(c, w);
            if (level != 0 && previous + 1 < runEnd)
                std::fill(levels + previous + 1, levels + runEnd, level);
            sum += line[c];
            line[c] = 0.0f;
            level = levelOf(sum);
            if (c < w) levels[c] = level;
            previous = c;
        }
    }
    return std::min(end, w);
}

} // namespace tavren::gfx
