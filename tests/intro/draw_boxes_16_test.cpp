// The DOS build's 16-bit draw_box_field and its fill against the C++, run in a real-mode
// processor on the host: over every pass of the real flight, over random fields of
// corners, and for the boxes at the edges of the shortcuts, both must sort the same
// depth list from the last one and draw the same frame, whose rows written lie among
// those the fill noted for the DOS build's clear and copy.

#include <gtest/gtest.h>

#include <cstring>
#include <random>

#include "intro/frame_buffers.h"
#include "intro/intro.h"
#include "intro/render/depth_order.h"
#include "intro/render/dos/draw_boxes_16.h"
#include "intro/render/transform.h"
#include "tests/intro/back_buffer_fixture.h"
#include "tests/intro/flight_16_runner.h"

namespace {

using namespace intro;
using intro_test::FillTriangle16;

class DrawBoxes16Test : public intro_test::BackBufferTest {
protected:
    static constexpr uint16_t list_address = 0x2000;
    static constexpr uint16_t screen_address = 0x3000;
    static constexpr uint16_t field_address = 0xA000;

    // The drawings' segments cleared: the runs', and the single pixels' where apart.
    void clear_frames() {
        for (const uint16_t segment : {FillTriangle16::span_segment, FillTriangle16::pixel_segment}) {
            std::memset(machine.memory_at(uint32_t{segment} << 4), 0, 65536);
            std::memset(flight16.segment(segment).data(), 0, 65536);
        }
    }

    // The 16-bit draw_box_field of the records, from the list the last pass left: the C++
    // transform's records, or the 16-bit transform's where they are already in place.
    void draw_16(const DepthList& last_list, uint16_t pixel_segment, bool own_records) {
        std::memcpy(flight16.at(list_address), last_list.data(), sizeof last_list);
        if (!own_records) std::memcpy(flight16.at(screen_address), screen_vertices.data(), sizeof screen_vertices);
        const std::array<uint32_t, draw_boxes_16_arguments> arguments{list_address,
                                                                      drawn_boxes,
                                                                      screen_address,
                                                                      FillTriangle16::span_segment,
                                                                      pixel_segment,
                                                                      FillTriangle16::row_offsets_address,
                                                                      FillTriangle16::reciprocals_address};
        flight16.set_drawn_rows(no_drawn_rows);
        ASSERT_TRUE(flight16.call(intro_test::Flight16::Entry::draw_boxes, arguments)) << flight16.failure;
    }

    // Every row that holds a pixel of the drawing among the rows the fill noted.
    void expect_rows_noted(const std::string& what, uint16_t pixel_segment) {
        const DrawnRows rows = flight16.drawn_rows();
        ASSERT_LE(rows.end, platform::frame_height) << what;
        for (const uint16_t segment : {FillTriangle16::span_segment, pixel_segment}) {
            const std::span<uint8_t> drawn = flight16.segment(segment);
            for (size_t i = 0; i < platform::frame_bytes; ++i)
                if (drawn[i] != 0) {
                    const size_t row = i / platform::frame_width;
                    ASSERT_TRUE(row >= rows.first && row < rows.end)
                        << what << ": row " << row << " drawn outside the rows noted, " << rows.first << " to "
                        << rows.end;
                }
        }
    }

    // Both drawings of the records in screen_vertices, each segment compared whole; the
    // single pixels bound to a segment of their own where the case says so; the 16-bit
    // drawing from the 16-bit transform's records where it has made them.
    void check(const std::string& what, uint16_t pixel_segment = FillTriangle16::span_segment,
               bool own_records = false) {
        clear_frames();
        frame_buffers.pixel_binding = platform::segment_frame(pixel_segment);
        const DepthList last_list = depth_order.depth_list;
        draw_box_field();
        draw_16(last_list, pixel_segment, own_records);
        if (HasFatalFailure()) return;
        ASSERT_EQ(0, std::memcmp(flight16.at(list_address), depth_order.depth_list.data(), sizeof(DepthList)))
            << what << ": the depth lists differ";
        for (const uint16_t segment : {FillTriangle16::span_segment, pixel_segment}) {
            const uint8_t* cpp = machine.memory_at(uint32_t{segment} << 4);
            const std::span<uint8_t> drawn = flight16.segment(segment);
            for (size_t i = 0; i < drawn.size(); ++i)
                ASSERT_EQ(drawn[i], cpp[i])
                    << what << ": segment " << segment << ", pixel (" << i % 320 << ", " << i / 320 << ")";
        }
        expect_rows_noted(what, pixel_segment);
    }

    FillTriangle16 flight16{PC_FLIGHT_16};
};

// Each pass's transform and drawing in 16-bit code against the C++ pass.
TEST_F(DrawBoxes16Test, EveryPassOfTheFlightDrawsTheSamePicture) {
    build_flight_tables();
    platform::set_video_mode(platform::video_mode::graphics_320x200);
    pre_roll();
    for (int pass = 1; pass <= flight_passes && !HasFatalFailure(); ++pass) {
        clear_back_buffer();
        update_camera();
        transform_vertices();
        ASSERT_TRUE(flight16.transform_vertices(field_address, screen_address)) << flight16.failure;
        check("pass " + std::to_string(pass), FillTriangle16::span_segment, true);
        // The DOS build's clear and copy take every pass's rows as some (frame_presenting.cpp).
        EXPECT_LT(flight16.drawn_rows().first, flight16.drawn_rows().end) << "pass " << pass << " noted no rows";
        scroll_box_field();
    }
}

// Random corners, near the frame (most boxes in its columns, or across its edges), far
// around it and anywhere in 16 bits; keys with ties.
TEST_F(DrawBoxes16Test, RandomFieldsDrawTheSamePicture) {
    std::mt19937 random(28);
    struct Spread {
        const char* what;
        int low, high;
    };
    for (const Spread spread : {Spread{"near the frame", -60, 380}, Spread{"around the frame", -2000, 2300},
                                Spread{"anywhere", -32768, 32767}}) {
        for (int trial = 0; trial < 12 && !HasFatalFailure(); ++trial) {
            std::uniform_int_distribution<int> value(spread.low, spread.high);
            // Each box a cluster of corners about its own centre, as boxes are.
            for (uint16_t b = 0; b < box_count; ++b) {
                const int cx = value(random), cy = value(random);
                const int size = 1 + static_cast<int>(random() % (trial % 3 == 0 ? 400 : 60));
                const auto key = static_cast<uint16_t>(random() % 8 * 1000);
                for (int c = 0; c < box_corners; ++c) {
                    ScreenVertex& v = screen_vertices[b * box_corners + c];
                    v.sx = static_cast<int16_t>(cx + static_cast<int>(random() % static_cast<unsigned>(size)));
                    v.sy = static_cast<int16_t>(cy + static_cast<int>(random() % static_cast<unsigned>(size)));
                    v.depth = key;
                }
            }
            check(std::string(spread.what) + ", trial " + std::to_string(trial));
        }
    }
}

// A box of random corners in a rectangle, one corner set apart where the case says, the
// rest hidden: at the edges of the box loop's test for boxes in columns 0 to 318 and of
// the fill's tests for its fixed-point rows.
TEST_F(DrawBoxes16Test, TheShortcutsEdgesDrawTheSamePicture) {
    std::mt19937 random(29);
    struct Case {
        const char* what;
        int left, top, width, height;
        int odd_x, odd_y;  // corner 3, unless the case leaves it in the rectangle (−30000)
        bool two_rows;     // every corner on the rectangle's top or bottom row
    };
    constexpr int none = -30000;
    const Case cases[] = {
        {"in columns 0 to 318 and rows 0 to 199", 0, 0, 318, 199, none, none, false},
        {"flat tops and bottoms in the frame", 0, 30, 318, 120, none, none, true},
        {"rows 0 to 255", 0, 0, 318, 255, none, none, false},
        {"flat tops and bottoms below the frame", 0, 150, 318, 105, none, none, true},
        {"a corner at row 256", 0, 0, 318, 200, 100, 256, false},
        {"a corner 256 rows below the rest", 0, 0, 318, 0, 100, 256, false},
        {"a corner 257 rows below the rest", 0, 0, 318, 0, 100, 257, false},
        {"a corner at row −1", 0, 0, 318, 200, 100, -1, false},
        {"a corner at column 319", 20, 20, 280, 150, 319, 80, false},
        {"a corner at column −1", 20, 20, 280, 150, -1, 80, false},
        {"reaching above and below the frame", 100, -300, 150, 800, none, none, false},
        {"rows 200 to 455", 0, 200, 318, 255, none, none, false},
        {"edges of more than 256 rows", 10, -100, 300, 400, none, none, false},
        {"a corner 16384 rows below the rest", 10, 50, 300, 100, 150, 16484, false},
        {"corners that wrap when biased", 10, 22700, 300, 100, none, none, false},
        {"across the whole frame", -400, -300, 1100, 800, none, none, false},
    };
    for (const Case& c : cases) {
        for (int trial = 0; trial < 8 && !HasFatalFailure(); ++trial) {
            for (ScreenVertex& v : screen_vertices) v = {unprojected_column, 0, 10, 0};
            for (const uint16_t b : {uint16_t{5}, uint16_t{9}}) {
                for (int k = 0; k < box_corners; ++k) {
                    ScreenVertex& v = screen_vertices[b * box_corners + k];
                    v.sx = static_cast<int16_t>(c.left + static_cast<int>(random() % (c.width + 1)));
                    v.sy = static_cast<int16_t>(c.top + (c.two_rows ? static_cast<int>(random() % 2) * c.height
                                                                    : static_cast<int>(random() % (c.height + 1))));
                    v.depth = static_cast<uint16_t>(1000 + b);
                }
                if (c.odd_x != none)
                    screen_vertices[b * box_corners + 3] = {static_cast<int16_t>(c.odd_x),
                                                            static_cast<int16_t>(c.odd_y), 1000, 0};
            }
            check(std::string(c.what) + ", trial " + std::to_string(trial));
        }
    }
}

// Runs and single pixels bound apart: every triangle takes the row-by-row fill, whose
// single pixels go through their own binding.
TEST_F(DrawBoxes16Test, SinglePixelsGoThroughTheirOwnBindingWhenItDiffers) {
    build_flight_tables();
    platform::set_video_mode(platform::video_mode::graphics_320x200);
    pre_roll();
    for (int pass = 1; pass <= 300 && !HasFatalFailure(); ++pass) {
        update_camera();
        transform_vertices();
        if (pass % 60 == 0) check("pass " + std::to_string(pass), FillTriangle16::pixel_segment);
        scroll_box_field();
    }
}

}  // namespace
