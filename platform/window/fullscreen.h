#pragma once
// Borderless fullscreen, through the window manager where there is one. On an X server
// with none (window_manager.h) nobody answers that request, so the window covers the
// display itself, so that it has the size SDL lays the picture out for, and goes back to
// its place after.

#include <SDL.h>

namespace platform::pc::window {

class Fullscreen {
public:
    // Where a window of width × height opens, and SDL's flags for it: centred, or
    // fullscreen where asked for, with no window manager covering the display with the
    // centred place kept for later.
    struct Opening {
        SDL_Rect place;
        Uint32 flags;
    };
    Opening opening(bool fullscreen, int width, int height);
    // Fullscreen, or back from it.
    void toggle(SDL_Window* window);

private:
    void cover_display(SDL_Window* window, bool cover);

    bool covering_display_ = false;  // the window's own doing, with no window manager
    SDL_Rect windowed_{};            // and the window's place before
};

}  // namespace platform::pc::window
