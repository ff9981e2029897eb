#include "platform/window/display.h"

#include <SDL.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "platform/frame.h"

namespace platform::pc::window {
namespace {

constexpr int default_width = 1280;
constexpr int default_height = 960;

// The displays the environment names ("DISPLAY=:1"), for a reason to name them in.
std::string named_displays() {
    std::string named;
    for (const char* name : {"WAYLAND_DISPLAY", "DISPLAY"})
        if (const char* value = SDL_getenv(name); value && *value)
            named += (named.empty() ? "" : ", ") + std::string(name) + "=" + value;
    return named;
}

// SDL falls back on drivers that draw nowhere where there is no display; those only
// when asked for by name (SDL_VIDEODRIVER).
bool shows_on_a_screen(const char* driver) {
    const bool asked_for = SDL_getenv("SDL_VIDEODRIVER") != nullptr;
    return driver && (asked_for || (std::strcmp(driver, "offscreen") != 0 && std::strcmp(driver, "dummy") != 0));
}

}  // namespace

bool start_video(std::string& why_not) {
    // The host's own SIGINT and SIGTERM handlers stop the run; SDL's would only post a quit.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    // Without a display named, SDL would only find its invisible offscreen driver, after
    // noise on stderr from the Wayland library.
    const std::string named = named_displays();
    const char* driver = SDL_getenv("SDL_VIDEODRIVER");
    if (named.empty() && !(driver && *driver)) {
        why_not = "neither DISPLAY nor WAYLAND_DISPLAY is set";
        return false;
    }
    // Unless the user names a driver, only the display's own drivers are tried, so that
    // a display that cannot be opened is told with SDL's reason instead of SDL settling
    // quietly on its invisible offscreen driver.
    if (!driver) SDL_SetHint(SDL_HINT_VIDEODRIVER, SDL_getenv("WAYLAND_DISPLAY") ? "wayland,x11" : "x11");
    const std::string on = named.empty() ? "" : " on " + named;
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        why_not = SDL_GetError() + on;
        return false;
    }
    if (!shows_on_a_screen(SDL_GetCurrentVideoDriver())) {
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        why_not = "no X11 or Wayland display to open a window on" + on;
        return false;
    }
    return true;
}

void window_size(const char* program_name, int scale, int& width, int& height) {
    width = scale ? scale * frame_width : default_width;
    height = scale ? scale * minimum_window_height : default_height;
    SDL_Rect usable{};
    if (SDL_GetDisplayUsableBounds(0, &usable) != 0 || usable.w <= 0 || usable.h <= 0) return;
    if (width <= usable.w && height <= usable.h) return;
    const int fitting = std::max(1, std::min(usable.w / frame_width, usable.h / minimum_window_height));
    width = fitting * frame_width;
    height = fitting * minimum_window_height;
    if (scale)
        std::fprintf(stderr, "%s: --scale %d is larger than the display; the window is %d x %d (--scale %d)\n",
                     program_name, scale, width, height, fitting);
}

int display_rate(SDL_Window* window) {
    SDL_DisplayMode mode{};
    const int display = SDL_GetWindowDisplayIndex(window);
    return (display >= 0 && SDL_GetCurrentDisplayMode(display, &mode) == 0) ? mode.refresh_rate : 0;
}

}  // namespace platform::pc::window
