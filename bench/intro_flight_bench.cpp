// One whole pass of intro's flight (present, clear, camera, transform, draw, scroll) at
// passes 1, 150 and 600, and fill_triangle alone. Target: a pass in at most 15 µs
// (median) on one core; its floor is the clear and the copy, 2 × 64000 bytes.

#include <benchmark/benchmark.h>

#include "intro/frame_buffers.h"
#include "intro/intro.h"
#include "intro/program_reset.h"
#include "intro/random_source.h"
#include "intro/render/box_field.h"
#include "intro/render/camera.h"
#include "intro/render/depth_order.h"
#include "intro/render/rasterizer.h"
#include "intro/render/transform.h"
#include "intro/sine_table.h"
#include "platform/machine/machine.h"

namespace {

using namespace intro;

// The machine with intro's tables built and the box field as the pre-roll leaves it.
struct Flight {
    platform::pc::Machine machine{platform::pc::MachineConfig{0x90000, nullptr}};
    platform::pc::MachineScope scope{machine};

    Flight() {
        reset_program();
        build_flight_tables();
        platform::set_video_mode(platform::video_mode::graphics_320x200);
        pre_roll();
    }
};

void BM_FlightPass(benchmark::State& state) {
    Flight flight;
    const auto pass = static_cast<int>(state.range(0));
    for (int p = 1; p < pass; ++p) draw_flight_pass();
    // Every iteration runs the same pass again from the same state.
    const Camera camera_before = camera;
    const BoxField field_before = box_field;
    const IntroState schedule_before = intro_state;
    for (auto _ : state) {
        camera = camera_before;
        box_field = field_before;
        intro_state = schedule_before;
        draw_flight_pass();
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_FlightPass)->Arg(1)->Arg(150)->Arg(600);

// A triangle of 100 rows inside the frame, and a sliver 16000 rows tall crossing it,
// whose rows above the frame are passed over at once and whose rows below end the fill.
void BM_FillTriangle(benchmark::State& state) {
    Flight flight;
    bind_span_buffer();
    depth_order.face_colour = 7;
    const bool tall = state.range(0) == 1;
    for (auto _ : state) {
        if (tall)
            fill_triangle(100, -8000, 104, 0, 104, 8000);
        else
            fill_triangle(100, 50, 200, 100, 120, 150);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_FillTriangle)->Arg(0)->Arg(1);

}  // namespace
