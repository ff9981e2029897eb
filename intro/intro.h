#pragma once
// intro's main routine: start-up, the frame loop of the flight, and shutdown.

#include <cstdint>

#include "intro/intro_state.h"

namespace intro {

inline constexpr uint16_t flight_passes = 1000;
inline constexpr uint8_t escape_make_code = 0x01;
inline constexpr int pre_roll_steps = 20;

void intro_main();

// Pieces of the main routine, in its order.
// The flight's tables, before the music starts: BackBuffer's bindings, the row offsets,
// both copies of the sine table and the box field.
void build_flight_tables();
// Twenty scroll steps with scroll_enabled set for their duration.
void pre_roll();
// The drawing work of one pass of the flight: present, clear, camera, transform, draw
// and scroll.
void draw_flight_pass();

}  // namespace intro
