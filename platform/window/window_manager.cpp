#include "platform/window/window_manager.h"

#include <SDL.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <cstring>

#include "platform/window/display_loss.h"

namespace platform::pc::window {
namespace {

bool announced_on_root(Display* display) {
    const Atom check = XInternAtom(display, "_NET_SUPPORTING_WM_CHECK", True);
    if (check == None) return false;  // no client ever named it
    Atom type = None;
    int format = 0;
    unsigned long count = 0, left = 0;
    unsigned char* value = nullptr;
    const bool announced = XGetWindowProperty(display, DefaultRootWindow(display), check, 0, 1, False, XA_WINDOW, &type,
                                              &format, &count, &left, &value) == Success &&
                           type == XA_WINDOW && count == 1;
    if (value) XFree(value);
    return announced;
}

}  // namespace

// On a connection of its own to the display SDL opened (DISPLAY), asked only when the
// window starts fullscreen or changes to or from it.
bool has_window_manager() {
    const char* driver = SDL_GetCurrentVideoDriver();
    if (!driver || std::strcmp(driver, "x11") != 0) return true;
    Display* display = XOpenDisplay(nullptr);
    if (!display) return true;
    watch_for_display_loss(display);
    const bool announced = announced_on_root(display);
    XCloseDisplay(display);
    stop_watching(display);
    return announced;
}

}  // namespace platform::pc::window
