// The triangle rasterizer, row by row: the examples with their lag and flat tops and
// bottoms, the winding test on low 16-bit products, the off-screen rejection with its
// 319 and 199 bounds, the asymmetric clipping of the span ends, the edge stepper's
// rounding, and the two bindings of BackBuffer; the triangles with either edge stepping.

#include "intro/render/rasterizer.h"

#include <gtest/gtest.h>

#include <map>

#include "intro/frame_buffers.h"
#include "intro/render/depth_order.h"
#include "tests/intro/back_buffer_fixture.h"
#include "tests/intro/edge_steppings.h"

namespace {

using namespace intro;

// Rows of a picture: row → first and last column drawn.
using Rows = std::map<int, std::pair<int, int>>;

struct Triangle {
    int16_t x0, y0, x1, y1, x2, y2;
};

class RasterizerTest : public intro_test::BackBufferTest {
protected:
    void SetUp() override {
        BackBufferTest::SetUp();
        bind_span_buffer();
        depth_order.face_colour = 9;
    }

    // The rows of frame, each required to be one run of face_colour.
    static Rows rows_of(const platform::Frame& frame) {
        Rows rows;
        for (int y = 0; y < platform::frame_height; ++y) {
            int first = -1, last = -1, count = 0;
            for (int x = 0; x < platform::frame_width; ++x) {
                const uint8_t pixel = frame.read_byte(static_cast<uint16_t>(320 * y + x));
                if (pixel == 0) continue;
                EXPECT_EQ(pixel, 9) << "row " << y << " column " << x;
                if (first < 0) first = x;
                last = x;
                ++count;
            }
            if (first < 0) continue;
            EXPECT_EQ(count, last - first + 1) << "row " << y << " is not one run";
            rows[y] = {first, last};
        }
        return rows;
    }
};

class RasterizerFillTest : public RasterizerTest, public testing::WithParamInterface<EdgeStepping> {
protected:
    Rows fill(const Triangle& t) {
        back().fill_frame(0);
        intro_test::fill_triangle_stepped(GetParam(), {t.x0, t.y0, t.x1, t.y1, t.x2, t.y2});
        return rows_of(back());
    }
};

INSTANTIATE_TEST_SUITE_P(EdgeSteppings, RasterizerFillTest, intro_test::edge_steppings, intro_test::stepping_name);

Rows rows_from(int first_row, int last_row, auto span) {
    Rows rows;
    for (int r = first_row; r <= last_row; ++r) rows[r] = span(r);
    return rows;
}

TEST_P(RasterizerFillTest, TheExampleTrianglesRowByRow) {
    struct Case {
        const char* what;
        Triangle triangle;
        Rows rows;
    };
    // clang-format off
    const Case cases[] = {
        {"pointing right; the bottom row is not drawn",
         {0, 0, 10, 5, 0, 10},
         rows_from(0, 9, [](int r) { return std::pair{0, r <= 5 ? 2 * r : 2 * (10 - r)}; })},
        {"flat top", {0, 0, 10, 0, 0, 10}, rows_from(0, 9, [](int r) { return std::pair{0, 10 - r}; })},
        {"flat bottom, its last row short of the bottom corner",
         {0, 0, 10, 10, 0, 10},
         rows_from(0, 10, [](int r) { return std::pair{0, r == 10 ? 9 : r}; })},
        {"the long edge lagging a row in the lower part",
         {5, 0, 10, 3, 0, 10},
         {{0, {5, 5}}, {1, {4, 7}}, {2, {4, 8}}, {3, {4, 10}}, {4, {3, 9}},
          {5, {3, 7}}, {6, {2, 6}}, {7, {2, 4}}, {8, {1, 3}}, {9, {1, 1}}}},
        {"anticlockwise", {0, 0, 0, 10, 10, 0}, {}},
        {"clockwise, but 200 × 200 wraps to −25536 in 16 bits", {0, 0, 200, 0, 0, 200}, {}},
        {"its mirror passes and fills the whole height",
         {0, 0, 0, 200, 200, 0},
         rows_from(0, 199, [](int r) { return std::pair{0, 200 - r}; })},
        {"every corner outside in both directions, though an edge crosses the frame",
         {-10, 250, 400, -5, 330, 300},
         {}},
        {"short-edge ends at column 319 and long-edge ends beyond it", {319, 10, 330, 10, 319, 20}, {}},
        {"a corner without projection", {-1000, 0, 10, 5, 0, 10}, {}},
        {"a corner without projection, last", {0, 0, 10, 5, -1000, 10}, {}},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(fill(c.triangle), c.rows);
    }
}

TEST_P(RasterizerFillTest, RowsRunningFromLeftOfTheFrameToRightOfItStayEmpty) {
    std::vector<int> rows, rows_from_column_0;
    for (const auto& [row, span] : fill({-50, 50, 400, 60, -40, 70})) {
        rows.push_back(row);
        if (span.first == 0) rows_from_column_0.push_back(row);
    }
    std::vector<int> expected;
    for (int r = 52; r <= 69; ++r)
        if (r < 59 || r > 61) expected.push_back(r);
    EXPECT_EQ(rows, expected);
    EXPECT_EQ(rows_from_column_0, expected);
}

TEST_P(RasterizerFillTest, OneCornerInsideEitherRangeIsEnoughToGoOn) {
    // Every other value lies outside; the edges still cross the frame. The bounds are 319
    // and 199: a single x of 318 or y of 198 lets the triangle through, 319 or 199 not.
    EXPECT_FALSE(fill({318, -20, -40, 250, 330, 250}).empty());
    EXPECT_TRUE(fill({319, -20, -40, 250, 330, 250}).empty());
    EXPECT_FALSE(fill({-30, -10, 330, -10, -5, 198}).empty());
    EXPECT_TRUE(fill({-30, -10, 330, -10, -5, 199}).empty());
}

TEST_F(RasterizerTest, SpanEndsAreClippedAsymmetrically) {
    struct Case {
        int16_t row, first, second;
        std::optional<std::pair<int, int>> drawn;
    };
    const Case cases[] = {
        {50, 319, 320, std::nullopt},         // first at 319, second beyond: nothing
        {50, 320, 319, std::pair{319, 319}},  // first beyond, second at 319: column 319
        {50, -5, 400, std::nullopt},          // one end left of the frame, the other right of it
        {50, 400, -5, std::nullopt},
        {50, -5, 10, std::pair{0, 10}},
        {50, 30, -7, std::pair{0, 30}},
        {50, 300, 500, std::pair{300, 319}},
        {50, 500, 300, std::pair{300, 319}},
        {50, 17, 17, std::pair{17, 17}},
        {50, 40, 20, std::pair{20, 40}},
        {0, 0, 319, std::pair{0, 319}},
        {199, 5, 6, std::pair{5, 6}},
        {200, 5, 6, std::nullopt},
        {-1, 5, 6, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.row << ": " << c.first << " to " << c.second);
        back().fill_frame(0);
        draw_span(c.row, c.first, c.second);
        const Rows drawn = rows_of(back());
        if (!c.drawn) {
            EXPECT_TRUE(drawn.empty());
        } else {
            EXPECT_EQ(drawn, (Rows{{c.row, *c.drawn}}));
        }
    }
}

TEST_P(RasterizerFillTest, SinglePixelsAndRunsGoThroughTheirOwnBindings) {
    // Bound to two different frames, the two kinds of writes can be told apart.
    frame_buffers.pixel_binding = platform::segment_frame(0x5000);
    platform::Frame pixels = frame_buffers.pixel_binding;
    pixels.fill_frame(0);
    const Rows runs = fill({0, 0, 10, 0, 0, 10});  // flat top: row 0 is the pixel at 10, then 0 to 10
    EXPECT_EQ(rows_of(pixels), (Rows{{0, {10, 10}}}));
    EXPECT_EQ(runs, rows_from(0, 9, [](int r) { return std::pair{0, 10 - r}; }));
}

TEST_F(RasterizerTest, AnEdgeRoundsToTheNearestColumnWithHalvesAwayFromItsStart) {
    struct Case {
        int16_t xs, xe, dy;
    };
    for (const Case c :
         {Case{0, 7, 2}, Case{0, 5, 10}, Case{20, 3, 4}, Case{0, 0, 6}, Case{0, 1000, 3}, Case{9, 8, 2}}) {
        SCOPED_TRACE(testing::Message() << c.xs << " to " << c.xe << " over " << c.dy);
        const int16_t ys = 10000;
        EdgeStepper edge = init_edge(static_cast<int16_t>(c.xs + 10000), ys, static_cast<int16_t>(c.xe + 10000),
                                     static_cast<int16_t>(ys + c.dy));
        EXPECT_EQ(edge.error, -c.dy);
        EXPECT_EQ(edge.direction, c.xs < c.xe ? 1 : -1);
        const int adx = std::abs(c.xe - c.xs);
        for (int k = 1; k <= c.dy; ++k) {
            const EdgeStep step = step_edge(edge);
            const int expected = c.xs + edge.direction * ((2 * adx * k + c.dy) / (2 * c.dy));
            EXPECT_EQ(step.column, expected) << k;
            EXPECT_EQ(step.ended, k == c.dy) << k;
        }
    }
    EdgeStepper flat = init_edge(10000, 10000, 10020, 10000);
    EXPECT_EQ(flat.step, 0);
    EXPECT_EQ(flat.remainder2, 0);
    EXPECT_TRUE(step_edge(flat).ended);
}

}  // namespace
