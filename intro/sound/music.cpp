#include "intro/sound/music.h"

namespace intro {

void install_music_timer() {}
void remove_music_timer() {}

}  // namespace intro
