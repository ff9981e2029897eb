#pragma once
// A display that goes away under the window: its X server ends, or the connection to it
// breaks. Xlib's own answer is to print its message and end the process from inside the
// call that met the broken connection, which would leave every capture unfinished.
// Here such a connection is only noted, the call that met it returns, and the window
// takes the display's loss for a close: the run stops and the host finishes the captures.
// After that no call may reach the display again (each would meet the loss anew).

struct _XDisplay;  // NOLINT(bugprone-reserved-identifier): Xlib's Display
struct SDL_Window;

namespace platform::pc::window {

// Watches the connection SDL's X11 driver has for window (other drivers are left as
// they are).
void watch_for_display_loss(SDL_Window* window);
// Watches a connection of the window's own until it is closed.
void watch_for_display_loss(_XDisplay* display);  // NOLINT(bugprone-reserved-identifier)
void stop_watching(_XDisplay* display);           // NOLINT(bugprone-reserved-identifier)

// Whether a connection watched has broken, and the display it was to (":1").
bool display_lost();
const char* lost_display_name();

}  // namespace platform::pc::window
