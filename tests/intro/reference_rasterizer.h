#pragma once
// An oracle for the triangle rasterizer: the fill written as plainly as it can be, every
// row stepped one at a time, 16-bit values kept in int and cut back with to16 after
// every operation, the frame a byte array. The rasterizer's own shortcuts (rows above
// and below the frame not stepped one by one) must give exactly this picture.

#include <array>
#include <cstdint>
#include <utility>

namespace reference {

using Picture = std::array<uint8_t, 64000>;

inline int to16(int value) { return static_cast<int16_t>(static_cast<uint16_t>(value & 0xFFFF)); }
inline unsigned unsigned16(int value) { return static_cast<unsigned>(value) & 0xFFFF; }

struct Edge {
    int x, error, step, remainder2, y, y_end, dy, direction;

    Edge(int xs, int ys, int xe, int ye) {
        direction = xs < xe ? 1 : -1;
        y = ys;
        y_end = ye;
        dy = to16(ye - ys);
        x = xs;
        error = to16(-dy);
        const int adx = xs < xe ? to16(xe - xs) : to16(xs - xe);
        step = dy == 0 ? 0 : to16(adx / dy);
        remainder2 = dy == 0 ? 0 : to16(2 * (adx % dy));
    }
    // One row on; returns whether the edge has ended, the new column in `column`.
    bool advance(int& column) {
        x = direction == 1 ? to16(x + step) : to16(x - step);
        error = to16(error + remainder2);
        if (error >= 0) {
            x = to16(x + direction);
            error = to16(error - to16(2 * dy));
        }
        y = to16(y + 1);
        column = to16(x - 10000);
        return y >= y_end;
    }
};

inline void span(Picture& picture, uint8_t colour, int row, int first, int second) {
    if (unsigned16(row) > 199) return;
    if (unsigned16(first) >= 319 && unsigned16(second) > 319) return;
    auto clamp = [](int x) { return x < 0 ? 0 : x > 319 ? 319 : x; };
    int left = clamp(first), right = clamp(second);
    if (left > right) std::swap(left, right);
    for (int x = left; x <= right; ++x) picture[static_cast<size_t>(row) * 320 + static_cast<size_t>(x)] = colour;
}

inline void fill_triangle(Picture& picture, uint8_t colour, int16_t x0, int16_t y0, int16_t x1, int16_t y1, int16_t x2,
                          int16_t y2) {
    int x[3] = {x0, x1, x2}, y[3] = {y0, y1, y2};
    for (int i = 0; i < 3; ++i)
        if (x[i] == -1000) return;
    bool any_inside = false;
    for (int i = 0; i < 3; ++i) any_inside = any_inside || unsigned16(x[i]) < 319 || unsigned16(y[i]) < 199;
    if (!any_inside) return;
    for (int i = 0; i < 3; ++i) {
        x[i] = to16(x[i] + 10000);
        y[i] = to16(y[i] + 10000);
    }
    const int winding = to16(to16(to16(x[1] - x[0]) * to16(y[2] - y[1])) - to16(to16(x[2] - x[1]) * to16(y[1] - y[0])));
    if (winding <= 0) return;
    auto swap_corners = [&](int a, int b) {
        std::swap(x[a], x[b]);
        std::swap(y[a], y[b]);
    };
    if (y[0] >= y[1]) swap_corners(0, 1);
    if (y[1] >= y[2]) {
        swap_corners(1, 2);
        if (y[0] >= y[1]) swap_corners(0, 1);
    }
    int row = to16(y[0] - 10000);
    int x_short = to16(x[0] - 10000), x_long = x_short;
    Edge short_edge(x[0], y[0], x[1], y[1]), long_edge(x[0], y[0], x[2], y[2]);
    for (;;) {
        span(picture, colour, row, x_short, x_long);
        row = to16(row + 1);
        if (short_edge.advance(x_short)) break;
        if (long_edge.advance(x_long)) return;
    }
    row = to16(y[1] - 10000);
    short_edge = Edge(x[1], y[1], x[2], y[2]);
    x_short = to16(x[1] - 10000);
    for (;;) {
        span(picture, colour, row, x_short, x_long);
        row = to16(row + 1);
        if (short_edge.advance(x_short)) return;
        if (long_edge.advance(x_long)) return;
    }
}

}  // namespace reference
