#include "intro/render/rasterizer.h"

#include <algorithm>
#include <utility>

#include "intro/frame_buffers.h"
#include "intro/render/depth_order.h"
#include "intro/render/transform.h"

namespace intro {

namespace {

constexpr uint16_t last_column = platform::frame_width - 1;
constexpr uint16_t last_row = platform::frame_height - 1;
// The frame's first and last rows, biased.
constexpr int16_t top_row_biased = coordinate_bias;
constexpr int16_t bottom_row_biased = coordinate_bias + last_row;

// The low 16 bits of a value, read as signed: the 16-bit wrap-around of the 386 code.
int16_t wrap16(int64_t value) { return static_cast<int16_t>(value); }

int16_t clamp_column(int16_t x) { return std::clamp<int16_t>(x, 0, last_column); }

// The 16-bit stepping of such an edge is exact integer arithmetic: the error term stays
// within −2 × dy to 2 × dy, so neither it nor 2 × dy wraps, and the slope is not wrapped.
bool can_jump(const EdgeStepper& edge) {
    return edge.dy > 0 && edge.dy <= 16383 && edge.step >= 0 && edge.remainder2 >= 0;
}

// The edge as `rows` calls of step_edge leave it, for an edge that can_jump: the error
// term takes every carry into the column at once and keeps its range −2 × dy to 0.
void jump_edge(EdgeStepper& edge, int32_t rows) {
    const int32_t two_dy = 2 * edge.dy;
    const int64_t error = edge.error + int64_t{rows} * edge.remainder2;
    const int64_t carries = (error + two_dy) / two_dy;
    edge.error = wrap16(error - carries * two_dy);
    edge.x = wrap16(edge.x + edge.direction * (int64_t{rows} * edge.step + carries));
    edge.y = wrap16(edge.y + rows);
}

// Rows above the frame draw nothing, so both edges are moved past them at once, as long
// as neither ends on the way (the row loop then stops as it would have). Returns the
// number of rows skipped.
int32_t skip_rows_above_frame(int16_t row, EdgeStepper& short_edge, EdgeStepper& long_edge) {
    if (!can_jump(short_edge) || !can_jump(long_edge)) return 0;
    const int32_t rows = std::min({int32_t{top_row_biased} - row, short_edge.y_end - short_edge.y - 1,
                                   long_edge.y_end - long_edge.y - 1});
    if (rows <= 0) return 0;
    jump_edge(short_edge, rows);
    jump_edge(long_edge, rows);
    return rows;
}

// One part of the triangle: a span per row from `row` (biased) down, the short edge's
// end first, until an edge ends. True when the short edge ended, so that the lower part
// follows. The biased row only grows, so nothing is left to draw below the frame.
bool fill_rows(int16_t row, EdgeStepper& short_edge, EdgeStepper& long_edge, int16_t x_short, int16_t& x_long) {
    for (;;) {
        if (row > bottom_row_biased) return false;
        if (row < top_row_biased) {
            if (const int32_t skipped = skip_rows_above_frame(row, short_edge, long_edge)) {
                row = wrap16(row + skipped);
                x_short = wrap16(short_edge.x - coordinate_bias);
                x_long = wrap16(long_edge.x - coordinate_bias);
            }
        }
        draw_span(wrap16(row - coordinate_bias), x_short, x_long);
        row = wrap16(row + 1);
        const EdgeStep short_step = step_edge(short_edge);
        x_short = short_step.column;
        if (short_step.ended) return true;
        const EdgeStep long_step = step_edge(long_edge);
        x_long = long_step.column;
        if (long_step.ended) return false;
    }
}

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
    edge.x = wrap16(edge.x + edge.direction * edge.step);
    edge.error = wrap16(edge.error + edge.remainder2);
    if (edge.error >= 0) {
        edge.x = wrap16(edge.x + edge.direction);
        edge.error = wrap16(edge.error - 2 * edge.dy);
    }
    edge.y = wrap16(edge.y + 1);
    return {wrap16(edge.x - coordinate_bias), edge.y >= edge.y_end};
}

void draw_span(int16_t row, int16_t first, int16_t second) {
    if (static_cast<uint16_t>(row) > last_row) return;
    if (static_cast<uint16_t>(first) >= last_column && static_cast<uint16_t>(second) > last_column) return;
    const int16_t a = clamp_column(first);
    const int16_t b = clamp_column(second);
    const uint16_t row_start = frame_buffers.row_offsets[static_cast<uint16_t>(row)];
    const uint8_t colour = depth_order.face_colour;
    if (a == b) {
        frame_buffers.pixel_binding.write_byte(static_cast<uint16_t>(row_start + a), colour);
        return;
    }
    const auto [left, right] = std::minmax(a, b);
    frame_buffers.span_binding.fill_span(static_cast<uint16_t>(row_start + left), static_cast<uint16_t>(right - left + 1),
                                         colour);
}

void fill_triangle(int16_t x0, int16_t y0, int16_t x1, int16_t y1, int16_t x2, int16_t y2) {
    if (x0 == unprojected_column || x1 == unprojected_column || x2 == unprojected_column) return;
    auto outside = [](int16_t v, uint16_t bound) { return static_cast<uint16_t>(v) >= bound; };
    if (outside(x0, last_column) && outside(x1, last_column) && outside(x2, last_column) &&
        outside(y0, last_row) && outside(y1, last_row) && outside(y2, last_row))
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
    EdgeStepper short_edge = init_edge(x0, y0, x1, y1);
    EdgeStepper long_edge = init_edge(x0, y0, x2, y2);
    const int16_t x_top = wrap16(x0 - coordinate_bias);
    int16_t x_long = x_top;
    if (!fill_rows(y0, short_edge, long_edge, x_top, x_long)) return;
    // The lower part: the short edge again from the middle corner; the long edge goes on
    // from where it stands, a row behind.
    short_edge = init_edge(x1, y1, x2, y2);
    fill_rows(y1, short_edge, long_edge, wrap16(x1 - coordinate_bias), x_long);
}

}  // namespace intro
