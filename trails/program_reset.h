#pragma once
// Every unit of trails back at its load-time values in one statement, for tests and
// benchmarks that run the program's parts in-process. A unit that gets state of its own
// is added here; the test ProgramReset.trails names any unit this list leaves out.

#include "trails/trails.h"
#include "trails/trails_random.h"

namespace trails {

inline void reset_program() {
    trails_state = {};
    trails_random = {};
}

}  // namespace trails
