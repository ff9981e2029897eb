#pragma once
// The display the window opens on: SDL's video started only on a display the
// environment names, the window's size on it, and its refresh rate.

#include <string>

struct SDL_Window;

namespace platform::pc::window {

inline constexpr int minimum_window_height = 240;

// Starts SDL's video on the display that DISPLAY or WAYLAND_DISPLAY names (or the
// driver SDL_VIDEODRIVER names); false, with the reason and the display named, where
// there is none to open a window on.
bool start_video(std::string& why_not);

// The window's size for the scale asked for (0: the default 1280 × 960), as a whole
// multiple of 320 × 240 that fits on the display where the one asked for would not;
// says so on stderr.
void window_size(const char* program_name, int scale, int& width, int& height);

// The refresh rate of the window's display; 0 where it is unknown.
int display_rate(SDL_Window* window);

}  // namespace platform::pc::window
