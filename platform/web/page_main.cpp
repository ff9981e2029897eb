// The browser build's entry points: the page schedules its keys, then runs one of the
// three programs on a fresh emulated PC; each run has a module instance of its own.

#include <emscripten/emscripten.h>

#include <cstdint>
#include <iterator>

#include "flag/flag.h"
#include "intro/intro.h"
#include "platform/machine/machine.h"
#include "platform/platform.h"
#include "platform/programs.h"
#include "platform/web/page_front_end.h"
#include "trails/trails.h"

namespace {

using namespace platform;

// In the order of the page's choice of program, which is the list's.
constexpr Program programs[] = {{listed_program("intro"), intro::intro_main},
                                {listed_program("flag"), flag::flag_main},
                                {listed_program("trails"), trails::trails_main}};
static_assert([] {
    if (std::size(programs) != std::size(program_names)) return false;
    for (size_t i = 0; i < std::size(programs); ++i)
        if (!same_name(programs[i].name, program_names[i])) return false;
    return true;
}());

pc::Machine& page_machine() {
    // Text-mode console output has no place on the page.
    static pc::Machine machine(pc::MachineConfig{.text_console = nullptr});
    return machine;
}

}  // namespace

extern "C" {

// Port 0x60 reads code from the start of refresh n on, as with --press n:code.
EMSCRIPTEN_KEEPALIVE void page_press(int refresh, int code) {
    page_machine().schedule_key(refresh, static_cast<uint8_t>(code));
}

// Runs program (0 intro, 1 flag, 2 trails); from refresh pause_at on (0: from the start)
// in real time, paused there first. The run yields to the page at its refreshes and
// never comes back once the program has ended.
EMSCRIPTEN_KEEPALIVE void page_run(int program, int pause_at) {
    if (program < 0 || program >= static_cast<int>(std::size(programs))) return;
    pc::Machine& machine = page_machine();
    machine.set_opl_chip(pc::make_default_opl_chip());
    web::PageFrontEnd front_end(machine, programs[program].name, pause_at);
    machine.add_observer(&front_end);
    const pc::MachineScope scope(machine);
    programs[program].entry();
    machine.terminate(0);
}

// The page drops the run: its keys and buttons go elsewhere from now on.
EMSCRIPTEN_KEEPALIVE void page_stop() { web::stop_page_events(); }

// The page's Pause (Play while paused) and Step buttons.
EMSCRIPTEN_KEEPALIVE void page_pause_or_play() { web::pause_or_play(); }
EMSCRIPTEN_KEEPALIVE void page_step() { web::step(); }
}
