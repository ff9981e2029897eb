// The FM driver and the music's tick on DOS: the 16-bit code of sound.S behind the C++
// interface, for its size. fm_driver.cpp and music.cpp's tick stay the host's and the
// page's code, and the reference that the probe's records of every write hold this to.

#include <cstddef>

#include "intro/intro_state.h"
#include "intro/sound/fm_driver.h"
#include "intro/sound/music.h"
#include "platform/platform.h"

// The layout that sound.S takes as its own.
static_assert(offsetof(intro::Voice, position) == 0 && offsetof(intro::Voice, tick_counter) == 2 &&
              offsetof(intro::Voice, legato) == 3 && sizeof(intro::Voice) == 4);
static_assert(offsetof(intro::MusicState, note_lists) == 20 && offsetof(intro::MusicState, chord_list) == 50 &&
              offsetof(intro::MusicState, chord_position) == 88 && offsetof(intro::MusicState, chord_ticks) == 90);
static_assert(intro::list_b == 9 && intro::list_c == 18 && intro::chord_change_ticks == 250);

// sound.S's port writes in the probe build, so that the probe records them.
extern "C" void fm_out_port(uint16_t port, uint8_t value) { platform::out_port(port, value); }

namespace intro {

void fm_reset() { asm volatile("callw fm_reset_16" : : : "eax", "memory", "cc"); }

void fm_load_patch(uint8_t channel, const FmPatch& patch) {
    auto channel_and_offset = static_cast<uint16_t>(OperatorOffsets[channel] << 8 | channel);
    const uint8_t* bytes = patch.bytes.data();
    asm volatile("callw fm_load_patch_16" : "+a"(channel_and_offset), "+S"(bytes) : : "ebx", "edi", "memory", "cc");
}

// Entered on IRQ 0 with interrupts off; the stage is read before the voices' step, as
// nothing but the main flow, which the tick has stopped, changes it.
void music_timer_interrupt() {
    uint8_t stage = intro_state.music_stage;
    asm volatile("callw music_tick_16"
                 : "+a"(stage)
                 : "b"(&music_state)
                 : "ecx", "edx", "esi", "edi", "memory", "cc");
    platform::out_port(platform::port::pic_command, platform::end_of_interrupt);
}

}  // namespace intro
