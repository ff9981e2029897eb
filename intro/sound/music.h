#pragma once
// The music sequencer on the timer interrupt.

namespace intro {

void install_music_timer();
void remove_music_timer();

}  // namespace intro
