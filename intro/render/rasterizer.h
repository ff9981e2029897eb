#pragma once
// The flight's one drawing primitive: a flat triangle filled row by row into BackBuffer
// in face_colour, in 16-bit arithmetic with coordinates biased by 10000 so that signed
// comparisons hold; unprojected, off-screen and anticlockwise triangles are dropped.
// This is the host's and the page's fill; the DOS build draws the same pictures with
// 16-bit code of its own (intro/render/dos/).

#include <cstdint>

namespace intro {

inline constexpr int16_t coordinate_bias = 10000;

// The stepping state of one edge from (xs, ys) to (xe, ye), biased, ys ≤ ye.
struct EdgeStepper {
    int16_t x = 0;           // current column, biased
    int16_t error = 0;       // starts at −dy
    int16_t step = 0;        // whole columns per row: |xe − xs| ÷ dy
    int16_t remainder2 = 0;  // twice the remainder of that division
    int16_t y = 0;           // current row, biased
    int16_t y_end = 0;
    int16_t dy = 0;
    int16_t direction = 0;  // +1 when xs < xe, otherwise −1
};

struct EdgeStep {
    int16_t column;  // the edge's new column, unbiased
    bool ended;
};

// Fills the triangle with corners (x0, y0), (x1, y1), (x2, y2) in face_colour.
void fill_triangle(int16_t x0, int16_t y0, int16_t x1, int16_t y1, int16_t x2, int16_t y2);

// How a triangle whose 16-bit values cannot wrap steps its edges: in 32.32 fixed point,
// one addition a row, or with the error term in 32-bit values. Both draw the same
// pictures; fixed point is faster where a machine word holds 64 bits (the host), the
// error term on a 32-bit machine (the page's wasm32).
enum class EdgeStepping { fixed_point, error_term };
inline constexpr EdgeStepping native_edge_stepping =
    sizeof(std::uintptr_t) >= sizeof(uint64_t) ? EdgeStepping::fixed_point : EdgeStepping::error_term;

// fill_triangle with the given stepping; fill_triangle is this with native_edge_stepping.
// Open to the tests, which run both on every machine.
template <EdgeStepping stepping>
void fill_triangle_stepped(int16_t x0, int16_t y0, int16_t x1, int16_t y1, int16_t x2, int16_t y2);
extern template void fill_triangle_stepped<EdgeStepping::fixed_point>(int16_t, int16_t, int16_t, int16_t, int16_t,
                                                                      int16_t);
extern template void fill_triangle_stepped<EdgeStepping::error_term>(int16_t, int16_t, int16_t, int16_t, int16_t,
                                                                     int16_t);

// The pieces of fill_triangle, open to the tests.
EdgeStepper init_edge(int16_t xs, int16_t ys, int16_t xe, int16_t ye);
EdgeStep step_edge(EdgeStepper& edge);
// Fills one row between two columns (unbiased), clipped to the frame; the two ends are
// tested differently, so fill_triangle always passes the short edge's end first.
void draw_span(int16_t row, int16_t first, int16_t second);

}  // namespace intro
