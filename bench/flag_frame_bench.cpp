// One frame of the flag: 2065 dots erased and drawn into video memory. On the PC this
// must fit well inside one display refresh (about 14.3 ms).

#include <benchmark/benchmark.h>

#include "flag/program_reset.h"
#include "flag/wave_table.h"
#include "flag/waving_flag.h"
#include "platform/machine/machine.h"

namespace {

void BM_DrawFlagFrame(benchmark::State& state) {
    platform::pc::Machine machine(platform::pc::MachineConfig{0x90000, nullptr});
    platform::pc::MachineScope scope(machine);
    flag::reset_program();
    flag::build_wave_table();
    platform::set_video_mode(platform::video_mode::graphics_320x200);
    flag::build_flag_grid();
    for (auto _ : state) {
        flag::draw_flag_frame();
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_DrawFlagFrame);

}  // namespace
