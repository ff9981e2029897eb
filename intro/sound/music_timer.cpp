/*
 * Puts the music's handler on IRQ 0 at its own tick rate and later gives the vector back; install
 * must come first, since removal restores what it saved.
 */
#include "intro/sound/music.h"

#include "platform/word_bytes.h"

namespace intro {
namespace {

using platform::high_byte;
using platform::low_byte;

constexpr uint8_t timer_channel0_square_wave = 0x36;  // channel 0, low then high byte, mode 3, binary

// The command byte makes the channel expect two data bytes, low first: 0x426B goes out as 0x6B,
// then 0x42.
void load_timer_divisor(uint16_t divisor) {
    platform::out_port(platform::port::pit_command, timer_channel0_square_wave);
    platform::out_port(platform::port::pit_channel0, low_byte(divisor));
    platform::out_port(platform::port::pit_channel0, high_byte(divisor));
}

}  // namespace

void install_music_timer() {
    music_state.saved_timer_vector = platform::get_interrupt_vector(platform::timer_interrupt);
    // Held off until vector and divisor are both set, so no tick comes between.
    platform::disable_interrupts();
    platform::set_interrupt_vector(platform::timer_interrupt, music_timer_interrupt);
    load_timer_divisor(music_timer_divisor);
    platform::enable_interrupts();
}

void remove_music_timer() {
    platform::disable_interrupts();
    platform::restore_interrupt_vector(platform::timer_interrupt, music_state.saved_timer_vector);
    load_timer_divisor(removed_timer_divisor);
    platform::enable_interrupts();
}

}  // namespace intro
