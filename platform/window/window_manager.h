#pragma once
// Whether a window manager looks after the display. Fullscreen is a request to the window
// manager; on a bare X server (no window manager, as under a plain Xvfb or a kiosk's X)
// nobody answers it, and SDL then takes the window for the size of the display while it
// stays as it was. There the window covers the display itself.

namespace platform::pc::window {

// Under SDL's X11 driver, whether a window manager has announced itself on the root
// window (the _NET_SUPPORTING_WM_CHECK property that such managers set); every other
// video driver is taken to have one (a Wayland compositor always does).
bool has_window_manager();

}  // namespace platform::pc::window
