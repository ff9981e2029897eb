#include "intro/render/rasterizer.h"

#include <algorithm>
#include <type_traits>
#include <utility>

#include "intro/frame_buffers.h"
#include "intro/render/depth_order.h"
#include "intro/render/transform.h"

namespace intro {

namespace {

constexpr uint16_t last_column = platform::frame_width - 1;
constexpr uint16_t last_row = platform::frame_height - 1;
// The frame's first and last rows, biased.
constexpr int top_row_biased = coordinate_bias;
constexpr int bottom_row_biased = coordinate_bias + last_row;

// The low 16 bits of a value, read as signed: the 16-bit wrap-around of the 386 code.
int16_t wrap16(int64_t value) { return static_cast<int16_t>(value); }

// An EdgeStepper while it is stepped: its fields as plain ints, each holding its 16-bit
// value, with the slope's sign and 2 × dy folded in, so that the row loop keeps them
// in registers and needs no 16-bit loads and stores.
struct ActiveEdge {
    int x, error, step, remainder2, two_dy, direction, y, y_end, dy;

    explicit ActiveEdge(const EdgeStepper& e)
        : x(e.x), error(e.error), step(wrap16(e.direction * e.step)), remainder2(e.remainder2),
          two_dy(wrap16(2 * e.dy)), direction(e.direction), y(e.y), y_end(e.y_end), dy(e.dy) {}

    EdgeStepper stepper() const {
        return {wrap16(x),     wrap16(error), wrap16(direction * step), wrap16(remainder2), wrap16(y),
                wrap16(y_end), wrap16(dy),    wrap16(direction)};
    }

    // One row on; the carry is taken without a branch, since it comes about as often as
    // not. Returns whether the edge has ended.
    bool advance() {
        x = wrap16(x + step);
        error = wrap16(error + remainder2);
        const int carry = error >= 0 ? -1 : 0;
        x = wrap16(x + (direction & carry));
        error = wrap16(error - (two_dy & carry));
        y = wrap16(y + 1);
        return y >= y_end;
    }
    int16_t column() const { return wrap16(x - coordinate_bias); }

    // Whether the 16-bit stepping is exact integer arithmetic: the error term then stays
    // within −2 × dy to 2 × dy, so neither it nor 2 × dy wraps, and the slope is not wrapped.
    bool can_jump() const { return dy > 0 && dy <= 16383 && direction * step >= 0 && remainder2 >= 0; }

    // The edge as `rows` calls of advance leave it, for an edge that can_jump: every carry
    // is taken into the column at once and the error term keeps its range −2 × dy to 0.
    void jump(int rows) {
        const int64_t sum = error + int64_t{rows} * remainder2;
        const int64_t carries = (sum + two_dy) / two_dy;
        error = wrap16(sum - carries * two_dy);
        x = wrap16(x + int64_t{rows} * step + direction * carries);
        y = wrap16(y + rows);
    }
};

// Rows above the frame draw nothing, so both edges are moved past them at once, as long
// as neither ends on the way (the row loop then stops as it would have). Returns the
// number of rows skipped.
int skip_rows_above_frame(int row, ActiveEdge& short_edge, ActiveEdge& long_edge) {
    if (!short_edge.can_jump() || !long_edge.can_jump()) return 0;
    const int rows =
        std::min({top_row_biased - row, short_edge.y_end - short_edge.y - 1, long_edge.y_end - long_edge.y - 1});
    if (rows <= 0) return 0;
    short_edge.jump(rows);
    long_edge.jump(rows);
    return rows;
}

// Where and in what colour the spans go, read once per part: the fills are stores
// through pointers, so values left in memory would be read again after every span.
struct SpanTarget {
    platform::Frame pixels = frame_buffers.pixel_binding;
    platform::Frame runs = frame_buffers.span_binding;
    uint8_t colour = depth_order.face_colour;
};

// The run of two or more bytes from start to end inclusive. Most spans are short, and a
// fill of variable length is a library call, so runs of up to 32 bytes are written as
// two fills of a fixed length that overlap in the middle (each of which the compiler
// turns into a single store), covering exactly the run.
inline void fill_run(SpanTarget target, uint16_t start, uint16_t end) {
    const auto count = static_cast<uint16_t>(end - start + 1);
    auto both_ends = [&](uint16_t length) {
        target.runs.fill_span(start, length, target.colour);
        target.runs.fill_span(static_cast<uint16_t>(end + 1 - length), length, target.colour);
    };
    if (count <= 4)
        both_ends(2);
    else if (count <= 8)
        both_ends(4);
    else if (count <= 16)
        both_ends(8);
    else if (count <= 32)
        both_ends(16);
    else
        target.runs.fill_span(start, count, target.colour);
}

// A span whose ends both lie in the frame's columns: one pixel, or a run.
inline void span_between(SpanTarget target, uint16_t row_start, int a, int b) {
    if (a == b) {
        target.pixels.write_byte(static_cast<uint16_t>(row_start + a), target.colour);
        return;
    }
    const auto [left, right] = std::minmax(a, b);
    fill_run(target, static_cast<uint16_t>(row_start + left), static_cast<uint16_t>(row_start + right));
}

// draw_span's work once the row is known to lie in the frame.
inline void span_in_row(SpanTarget target, uint16_t row_start, int first, int second) {
    if (static_cast<uint16_t>(first) >= last_column && static_cast<uint16_t>(second) > last_column) return;
    span_between(target, row_start, std::clamp<int>(first, 0, last_column), std::clamp<int>(second, 0, last_column));
}

// One part of the triangle: a span per row from `row` (biased) down, the short edge's
// end first, until an edge ends. True when the short edge ended, so that the lower part
// follows. The biased row only grows, so nothing is left to draw below the frame.
bool fill_rows(int row, ActiveEdge& short_edge, ActiveEdge& long_edge, int x_short, int& x_long) {
    ActiveEdge s = short_edge, l = long_edge;
    int x_l = x_long;
    const SpanTarget target;
    bool short_ended = false;
    for (;;) {
        if (row > bottom_row_biased) break;
        if (row < top_row_biased) {
            if (const int skipped = skip_rows_above_frame(row, s, l)) {
                row += skipped;
                x_short = s.column();
                x_l = l.column();
            }
        }
        const auto frame_row = static_cast<uint16_t>(row - coordinate_bias);
        if (frame_row <= last_row) span_in_row(target, frame_buffers.row_offsets[frame_row], x_short, x_l);
        row = wrap16(row + 1);
        const bool ended = s.advance();
        x_short = s.column();
        if (ended) {
            short_ended = true;
            break;
        }
        const bool long_ended = l.advance();
        x_l = l.column();
        if (long_ended) break;
    }
    long_edge = l;
    x_long = x_l;
    return short_ended;
}

// The rows of a triangle whose corners lie close enough together that no 16-bit value
// of its fill can wrap: every edge then steps in exact integer arithmetic, so its
// stepping is done in plain ints and the rows to draw are known before the first one.
// Its corners, biased, lie within 16383 rows (so every error term stays within
// −32766 to 32766 and every row within −32768 to 32766, ending rows included), within
// 32767 columns of each other (so no |xe − xs| wraps), and at columns of −22768 or more
// (so no column wraps when the bias is taken off).
namespace exact {

// Inline, as each stepping tests it once a triangle and a call would cost the host's fill.
inline bool applies(int16_t x0, int16_t x1, int16_t x2, int16_t y_top, int16_t y_bottom) {
    const int x_min = std::min({x0, x1, x2});
    const int x_max = std::max({x0, x1, x2});
    return y_bottom - y_top <= 16383 && x_max - x_min <= 32767 && x_min >= -32768 + coordinate_bias;
}

// An edge from (xs, ys) to (xe, ye), ys ≤ ye, stepped as step_edge steps it, with its
// error term; `step` carries the slope's sign.
struct ErrorTermEdge {
    int column, error, step, remainder2, two_dy, direction;

    ErrorTermEdge(int xs, int ys, int xe, int ye) {
        const int dy = ye - ys;
        direction = xs < xe ? 1 : -1;
        const int adx = xs < xe ? xe - xs : xs - xe;
        column = xs;
        error = -dy;
        step = dy == 0 ? 0 : direction * (adx / dy);
        remainder2 = dy == 0 ? 0 : 2 * (adx % dy);
        two_dy = 2 * dy;
    }

    int x() const { return column; }

    void advance() {
        column += step;
        error += remainder2;
        const int carry = error >= 0 ? -1 : 0;
        column += direction & carry;
        error -= two_dy & carry;
    }

    // As `rows` calls of advance (rows ≥ 1, so dy ≥ 1): each carry leaves the error term
    // in −2 × dy to 0. No product exceeds 16383 × 32766.
    void advance_by(int rows) {
        const int sum = error + rows * remainder2;
        const int carries = (sum + two_dy) / two_dy;
        error = sum - carries * two_dy;
        column += rows * step + direction * carries;
    }
};

// The same edge at the same columns: after k steps (1 ≤ k ≤ dy) step_edge's column is
// xs ± ⌊(2 × adx × k + dy) ÷ (2 × dy)⌋, the rounding of adx × k ÷ dy + ½, and here that
// sum is kept in 32.32 fixed point with the slope rounded up, so that a step is one
// addition with no carry to test and any number of rows one multiplication. The slope's
// excess of less than 2⁻³² a row adds up to less than dy × 2⁻³² < 2⁻¹⁸ over the edge
// (dy < 2¹⁴ on this path), less than the 1 ÷ (2 × dy) > 2⁻¹⁵ by which the sum stays
// below the next whole column whenever it does not reach it, so every floor is exact.
struct FixedPointEdge {
    int start;          // xs
    int negate;         // 0 when xs < xe, otherwise −1
    uint64_t position;  // k × slope + ½ after k steps, in units of 2⁻³² columns
    uint64_t slope;     // ⌈adx × 2³² ÷ dy⌉; 0 for a flat edge, which is never stepped

    FixedPointEdge(int xs, int ys, int xe, int ye)
        : start(xs), negate(xs < xe ? 0 : -1), position(uint64_t{1} << 31), slope(0) {
        const auto dy = static_cast<uint64_t>(ye - ys);
        const auto adx = static_cast<uint64_t>(xs < xe ? xe - xs : xs - xe);
        if (dy > 0) slope = ((adx << 32) + dy - 1) / dy;
    }

    int x() const {
        const auto columns = static_cast<int>(position >> 32);
        return start + ((columns ^ negate) - negate);
    }
    void advance() { position += slope; }
    void advance_by(int rows) { position += static_cast<uint64_t>(rows) * slope; }
};

template <EdgeStepping stepping>
using EdgeOf = std::conditional_t<stepping == EdgeStepping::fixed_point, FixedPointEdge, ErrorTermEdge>;

// Clipped spans, for triangles that reach past the frame's sides, or spans that need no
// clipping, for triangles whose corners all lie in the frame's columns: an edge's
// column stays between its two ends.
enum class Columns { clipped, inside };

// `count` rows from `row` (biased), both edges advanced between rows, the short edge's
// column first; rows above the frame are passed over at once. The long edge is left at
// the part's last row, ready for the lower part. False when the part ran past the
// frame's bottom, which leaves nothing for the lower part to draw.
template <class Edge, Columns columns>
bool fill_part(int row, int count, Edge short_edge, Edge& long_edge_state) {
    int last = row + count - 1;
    const bool below = last > bottom_row_biased;
    if (below) last = bottom_row_biased;
    const int first = std::max(row, top_row_biased);
    if (first > last) {
        if (!below && count > 1) long_edge_state.advance_by(count - 1);
        return !below;
    }
    // Local copies, so that the row loop keeps them in registers.
    Edge long_edge = long_edge_state;
    if (first > row) {
        short_edge.advance_by(first - row);
        long_edge.advance_by(first - row);
    }
    const SpanTarget target;
    for (int r = first;; ++r) {
        const uint16_t row_start = frame_buffers.row_offsets[r - coordinate_bias];
        const int x_short = short_edge.x() - coordinate_bias;
        const int x_long = long_edge.x() - coordinate_bias;
        if constexpr (columns == Columns::inside)
            span_between(target, row_start, x_short, x_long);
        else
            span_in_row(target, row_start, x_short, x_long);
        if (r == last) break;
        short_edge.advance();
        long_edge.advance();
    }
    long_edge_state = long_edge;
    return !below;
}

// The triangle from its sorted, biased corners: the upper part from the top to the
// middle row (one row for a flat top), then the lower part from the middle row, with
// the long edge a row behind, to the row before the bottom (one row for a flat bottom).
template <class Edge, Columns columns>
void fill_corners(int xt, int yt, int xm, int ym, int xb, int yb) {
    // All three edges are set up first, so that their divisions overlap.
    Edge long_edge(xt, yt, xb, yb);
    const Edge upper_edge(xt, yt, xm, ym);
    const Edge lower_edge(xm, ym, xb, yb);
    if (!fill_part<Edge, columns>(yt, std::max(ym - yt, 1), upper_edge, long_edge)) return;
    fill_part<Edge, columns>(ym, std::max(yb - ym, 1), lower_edge, long_edge);
}

template <class Edge>
void fill(int xt, int yt, int xm, int ym, int xb, int yb) {
    // Every span of a triangle wholly left or wholly right of the frame has both its ends
    // on that side, and so draws nothing.
    const int x_min = std::min(xt, std::min(xm, xb)), x_max = std::max(xt, std::max(xm, xb));
    if (x_max < coordinate_bias || x_min > coordinate_bias + last_column) return;
    if (x_min >= coordinate_bias && x_max <= coordinate_bias + last_column)
        fill_corners<Edge, Columns::inside>(xt, yt, xm, ym, xb, yb);
    else
        fill_corners<Edge, Columns::clipped>(xt, yt, xm, ym, xb, yb);
}

}  // namespace exact

}  // namespace

EdgeStepper init_edge(int16_t xs, int16_t ys, int16_t xe, int16_t ye) {
    EdgeStepper edge;
    const bool rising = xs < xe;
    edge.direction = rising ? 1 : -1;
    edge.y = ys;
    edge.y_end = ye;
    edge.dy = wrap16(ye - ys);
    edge.x = xs;
    edge.error = wrap16(-edge.dy);
    const int16_t adx = wrap16(rising ? xe - xs : xs - xe);
    if (edge.dy != 0) {
        edge.step = wrap16(adx / edge.dy);
        edge.remainder2 = wrap16(2 * (adx % edge.dy));
    }
    return edge;
}

EdgeStep step_edge(EdgeStepper& edge) {
    ActiveEdge active(edge);
    const bool ended = active.advance();
    edge = active.stepper();
    return {active.column(), ended};
}

void draw_span(int16_t row, int16_t first, int16_t second) {
    if (static_cast<uint16_t>(row) > last_row) return;
    span_in_row(SpanTarget{}, frame_buffers.row_offsets[static_cast<uint16_t>(row)], first, second);
}

namespace {

// fill_triangle's work with the given stepping, written into each caller, so that
// fill_triangle holds the native stepping's code itself, as if it had no choice to make.
template <EdgeStepping stepping>
[[gnu::always_inline]] inline void fill_with(int16_t x0, int16_t y0, int16_t x1, int16_t y1, int16_t x2, int16_t y2) {
    if (x0 == unprojected_column || x1 == unprojected_column || x2 == unprojected_column) return;
    auto outside = [](int16_t v, uint16_t bound) { return static_cast<uint16_t>(v) >= bound; };
    if (outside(x0, last_column) && outside(x1, last_column) && outside(x2, last_column) && outside(y0, last_row) &&
        outside(y1, last_row) && outside(y2, last_row))
        return;
    x0 = wrap16(x0 + coordinate_bias);
    y0 = wrap16(y0 + coordinate_bias);
    x1 = wrap16(x1 + coordinate_bias);
    y1 = wrap16(y1 + coordinate_bias);
    x2 = wrap16(x2 + coordinate_bias);
    y2 = wrap16(y2 + coordinate_bias);
    // Clockwise on the screen, from the low 16 bits of each product.
    const int16_t forward = wrap16(wrap16(x1 - x0) * wrap16(y2 - y1));
    const int16_t backward = wrap16(wrap16(x2 - x1) * wrap16(y1 - y0));
    if (wrap16(forward - backward) <= 0) return;
    // Top, middle, bottom by row; equal rows are swapped too.
    if (y0 >= y1) {
        std::swap(x0, x1);
        std::swap(y0, y1);
    }
    if (y1 >= y2) {
        std::swap(x1, x2);
        std::swap(y1, y2);
        if (y0 >= y1) {
            std::swap(x0, x1);
            std::swap(y0, y1);
        }
    }
    if (exact::applies(x0, x1, x2, y0, y2)) {
        exact::fill<exact::EdgeOf<stepping>>(x0, y0, x1, y1, x2, y2);
        return;
    }
    ActiveEdge short_edge(init_edge(x0, y0, x1, y1));
    ActiveEdge long_edge(init_edge(x0, y0, x2, y2));
    const int16_t x_top = wrap16(x0 - coordinate_bias);
    int x_long = x_top;
    if (!fill_rows(y0, short_edge, long_edge, x_top, x_long)) return;
    // The lower part: the short edge again from the middle corner; the long edge goes on
    // from where it stands, a row behind.
    short_edge = ActiveEdge(init_edge(x1, y1, x2, y2));
    fill_rows(y1, short_edge, long_edge, wrap16(x1 - coordinate_bias), x_long);
}

}  // namespace

void fill_triangle(int16_t x0, int16_t y0, int16_t x1, int16_t y1, int16_t x2, int16_t y2) {
    fill_with<native_edge_stepping>(x0, y0, x1, y1, x2, y2);
}

template <EdgeStepping stepping>
void fill_triangle_stepped(int16_t x0, int16_t y0, int16_t x1, int16_t y1, int16_t x2, int16_t y2) {
    if constexpr (stepping == native_edge_stepping)
        fill_triangle(x0, y0, x1, y1, x2, y2);
    else
        fill_with<stepping>(x0, y0, x1, y1, x2, y2);
}

template void fill_triangle_stepped<EdgeStepping::fixed_point>(int16_t, int16_t, int16_t, int16_t, int16_t, int16_t);
template void fill_triangle_stepped<EdgeStepping::error_term>(int16_t, int16_t, int16_t, int16_t, int16_t, int16_t);

}  // namespace intro
