#pragma once
// Every unit of flag back at its load-time values in one statement, for tests and
// benchmarks that run the program's parts in-process. A unit that gets state of its own
// is added here; the test ProgramReset.flag names any unit this list leaves out.

#include "flag/wave_table.h"
#include "flag/waving_flag.h"

namespace flag {

inline void reset_program() {
    wave_table = {};
    flag_state = {};
}

}  // namespace flag
