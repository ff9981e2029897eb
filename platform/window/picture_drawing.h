#pragma once
// The window's two ways of drawing a picture, sharp at 4:3 in whatever size the window
// has (window_scaling.h): with a graphics card, through an SDL renderer's textures;
// without one, on the processor straight into the window's own surface.

#include <array>
#include <cstdint>
#include <memory>
#include <string>

struct SDL_Window;

namespace platform::pc::window {

// The ARGB colour of each palette index.
using Colours = std::array<uint32_t, 256>;

class PictureDrawing {
public:
    virtual ~PictureDrawing() = default;
    // Draws the 320 × 200 palette indices in their colours, black around them.
    virtual void draw(const uint8_t* pixels, const Colours& colours) = 0;
};

// A renderer where a graphics card does its work, else the window's surface: a GL that
// runs on the processor (Mesa's llvmpipe, as under Xvfb) costs several times what the
// processor's own scaling straight into the surface does. Null, with SDL's reason in
// why_not, where neither can be had.
std::unique_ptr<PictureDrawing> open_picture_drawing(SDL_Window* window, std::string& why_not);

}  // namespace platform::pc::window
