#pragma once
// The window's title. SDL 2.26's X11 driver converts a title through the C library's
// locale, which a program that never sets one leaves at "C": a title that is not ASCII
// ("flag — paused …") then never reaches the window manager's _NET_WM_NAME. Under X11
// the title is therefore also set as UTF-8 directly.

#include <string>

struct SDL_Window;

namespace platform::pc::window {

void set_window_title(SDL_Window* window, const std::string& title);

}  // namespace platform::pc::window
