// One whole frame of trails: the block's step and stamp, the 64000-byte copy of the
// trail, the 1000 dots, the retrace wait (no wall time on the emulated PC), 255 palette
// entries and the 64000-byte copy to video memory. On the PC it must fit inside one
// display refresh (about 14.3 ms).

#include <benchmark/benchmark.h>

#include "platform/machine/machine.h"
#include "trails/program_reset.h"
#include "trails/trails.h"

namespace {

void BM_TrailsFrame(benchmark::State& state) {
    platform::pc::Machine machine(platform::pc::MachineConfig{0x90000, nullptr});
    platform::pc::MachineScope scope(machine);
    trails::reset_program();
    trails::start_up();
    for (auto _ : state) {
        if (!trails::run_frame()) trails::trails_state.frame_count = 0;  // keep the block on its path
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_TrailsFrame);

}  // namespace
