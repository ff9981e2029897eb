#include "platform/window/display_loss.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xlib.h>

#include <algorithm>
#include <string>
#include <vector>

namespace platform::pc::window {
namespace {

// The connections watched; Xlib calls its handlers on the thread that met the loss, and
// only the main thread reaches the display.
std::vector<Display*> watched;
bool lost = false;
std::string lost_name;
XIOErrorHandler xlib_handler = nullptr;  // Xlib's own, for connections not watched

bool is_watched(Display* display) { return std::find(watched.begin(), watched.end(), display) != watched.end(); }

// Called first: Xlib's handler would print its own message; the window says its own.
int on_broken_connection(Display* display) {
    if (!is_watched(display)) return xlib_handler ? xlib_handler(display) : 0;
    if (!lost) lost_name = DisplayString(display);
    lost = true;
    return 0;
}

// Called next, where Xlib would end the process: returning lets the call go on, failing.
void go_on_after_loss(Display* /*display*/, void* /*unused*/) {}

}  // namespace

void watch_for_display_loss(Display* display) {
    if (!display || is_watched(display)) return;
    const XIOErrorHandler previous = XSetIOErrorHandler(on_broken_connection);
    if (previous != on_broken_connection) xlib_handler = previous;
    XSetIOErrorExitHandler(display, go_on_after_loss, nullptr);
    watched.push_back(display);
}

void watch_for_display_loss(SDL_Window* window) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (SDL_GetWindowWMInfo(window, &info) == SDL_TRUE && info.subsystem == SDL_SYSWM_X11)
        watch_for_display_loss(info.info.x11.display);
}

void stop_watching(Display* display) {
    watched.erase(std::remove(watched.begin(), watched.end(), display), watched.end());
}

bool display_lost() { return lost; }
const char* lost_display_name() { return lost_name.c_str(); }

}  // namespace platform::pc::window
