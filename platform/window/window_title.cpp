/*
 * Sets the title through SDL and then, only for an X11 window, writes the same bytes as window
 * properties over SDL's own connection.
 */
#include "platform/window/window_title.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xlib.h>

namespace platform::pc::window {

// WM_NAME as well as _NET_WM_NAME, both UTF-8, as the tools that read either expect.
void set_window_title(SDL_Window* window, const std::string& title) {
    SDL_SetWindowTitle(window, title.c_str());
    SDL_SysWMinfo info;
    // SDL reads this version to know the structure's layout, so it must be filled in before the
    // query.
    SDL_VERSION(&info.version);
    if (SDL_GetWindowWMInfo(window, &info) != SDL_TRUE || info.subsystem != SDL_SYSWM_X11) return;
    Display* display = info.info.x11.display;
    const Atom utf8 = XInternAtom(display, "UTF8_STRING", False);
    const auto* text = reinterpret_cast<const unsigned char*>(title.data());
    for (const char* property : {"WM_NAME", "_NET_WM_NAME"})
        XChangeProperty(display, info.info.x11.window, XInternAtom(display, property, False), utf8, 8, PropModeReplace,
                        text, static_cast<int>(title.size()));
    // Xlib buffers requests, so without the flush the new title could wait unsent.
    XFlush(display);
}

}  // namespace platform::pc::window
