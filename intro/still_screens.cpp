#include "intro/still_screens.h"

namespace intro {

void show_title_screen() {}
void fade_to_white() {}
void show_closing_screen() {}

}  // namespace intro
