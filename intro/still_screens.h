#pragma once
// The title screen, the white fade and the closing screen.

namespace intro {

void show_title_screen();
void fade_to_white();
void show_closing_screen();

}  // namespace intro
