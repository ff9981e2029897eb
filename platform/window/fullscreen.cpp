/*
 * Chooses the window's opening place and flags, and later switches it between windowed and
 * fullscreen, by SDL's desktop fullscreen or by stretching the window over the display.
 * covering_display_ marks the second way, and while it is set windowed_ holds the place to go back
 * to.
 */
#include "platform/window/fullscreen.h"

#include <algorithm>

#include "platform/window/window_manager.h"

namespace platform::pc::window {

Fullscreen::Opening Fullscreen::opening(bool fullscreen, int width, int height) {
    Opening opening{{SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width, height},
                    SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI};
    SDL_Rect display{};
    if (fullscreen && !has_window_manager() && SDL_GetDisplayBounds(0, &display) == 0) {
        // On a 1920 × 1080 display at 0,0 a 1280 × 960 window gets the place 320,60.
        windowed_ = {display.x + (display.w - width) / 2, display.y + (display.h - height) / 2, width, height};
        opening.place = display;
        covering_display_ = true;
    } else if (fullscreen) {
        opening.flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
    }
    return opening;
}

void Fullscreen::toggle(SDL_Window* window) {
    const bool fullscreen = !covering_display_ && !(SDL_GetWindowFlags(window) & SDL_WINDOW_FULLSCREEN_DESKTOP);
    // A window that covers the display is uncovered the same way, since SDL's fullscreen flag was
    // not what enlarged it.
    if (covering_display_ || !has_window_manager())
        cover_display(window, fullscreen);
    else
        SDL_SetWindowFullscreen(window, fullscreen ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
}

void Fullscreen::cover_display(SDL_Window* window, bool cover) {
    if (cover == covering_display_) return;
    if (cover) {
        SDL_Rect display{};
        // A failed display index is negative and becomes display 0.
        if (SDL_GetDisplayBounds(std::max(0, SDL_GetWindowDisplayIndex(window)), &display) != 0) return;
        SDL_GetWindowPosition(window, &windowed_.x, &windowed_.y);
        SDL_GetWindowSize(window, &windowed_.w, &windowed_.h);
        SDL_SetWindowPosition(window, display.x, display.y);
        SDL_SetWindowSize(window, display.w, display.h);
    } else {
        SDL_SetWindowSize(window, windowed_.w, windowed_.h);
        SDL_SetWindowPosition(window, windowed_.x, windowed_.y);
    }
    covering_display_ = cover;
}

}  // namespace platform::pc::window
