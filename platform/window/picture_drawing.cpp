/*
 * Draws a picture of one-byte colour indices into a window in two steps, a whole-number
 * enlargement and then a scaling into the place that layout_picture gives, with black around it.
 * open_picture_drawing tries SDL's accelerated renderer first and falls back on the window's
 * surface where that renderer is missing or works on the processor. Both ways check the output's
 * size at each draw, so a resized window needs no separate call.
 */
#include "platform/window/picture_drawing.h"

#include <SDL.h>

#include <cstring>
#include <vector>

#include "platform/frame.h"
#include "platform/window/window_scaling.h"

namespace platform::pc::window {
namespace {

// Whether the renderer's work is done by the processor after all: SDL's software
// renderer, or a GL without a graphics card under it.
bool renders_on_processor(SDL_Renderer* renderer) {
    SDL_RendererInfo info{};
    // A renderer that cannot be described counts as one on the processor, which leads to the
    // surface instead.
    if (SDL_GetRendererInfo(renderer, &info) != 0 || (info.flags & SDL_RENDERER_SOFTWARE)) return true;
    // The six letters also match SDL's "opengles" and "opengles2"; drivers outside GL are taken to
    // use the graphics card.
    if (std::strncmp(info.name, "opengl", 6) != 0) return false;
    using GetString = const unsigned char* (*)(unsigned);
    constexpr unsigned gl_renderer = 0x1F01;
    const auto get_string = reinterpret_cast<GetString>(SDL_GL_GetProcAddress("glGetString"));
    // Needs a current GL context, which SDL's GL renderer has made by now. Without a name to look
    // at, the renderer is kept.
    const auto* name = get_string ? reinterpret_cast<const char*>(get_string(gl_renderer)) : nullptr;
    return name && (std::strstr(name, "llvmpipe") || std::strstr(name, "softpipe") || std::strstr(name, "Software"));
}

// The picture enlarged by whole numbers without filtering into a texture, which is
// then scaled linearly by what is left into its 4:3 place.
class RendererDrawing final : public PictureDrawing {
public:
    // Takes over both the renderer and the texture; the destructor frees them.
    RendererDrawing(SDL_Renderer* renderer, SDL_Texture* source) : renderer_(renderer), source_(source) {}
    ~RendererDrawing() override {
        if (prescaled_) SDL_DestroyTexture(prescaled_);
        // Textures go before their renderer, because SDL_DestroyRenderer frees those it still has
        // and their pointers would then be stale.
        SDL_DestroyTexture(source_);
        SDL_DestroyRenderer(renderer_);
    }
    RendererDrawing(const RendererDrawing&) = delete;
    RendererDrawing& operator=(const RendererDrawing&) = delete;

    void draw(const uint8_t* pixels, const Colours& colours) override;

private:
    void fill_source(const uint8_t* pixels, const Colours& colours);
    void fit_prescaled(const PictureLayout& layout);

    SDL_Renderer* renderer_;
    SDL_Texture* source_;               // the 320 × 200 picture
    SDL_Texture* prescaled_ = nullptr;  // enlarged by whole numbers, nearest neighbour
    int prescaled_width_ = 0, prescaled_height_ = 0;
};

void RendererDrawing::draw(const uint8_t* pixels, const Colours& colours) {
    fill_source(pixels, colours);
    int output_width = 0, output_height = 0;
    SDL_GetRendererOutputSize(renderer_, &output_width, &output_height);
    const PictureLayout layout = layout_picture(output_width, output_height);
    fit_prescaled(layout);
    // Where no target texture could be made, the source is stretched straight into place,
    // unfiltered, and the next draw tries again to make one.
    SDL_Texture* scaled = prescaled_ ? prescaled_ : source_;
    if (prescaled_) {
        SDL_SetRenderTarget(renderer_, prescaled_);
        SDL_RenderCopy(renderer_, source_, nullptr, nullptr);
        // Back to the window as the target, or the clear and the final copy below would go into
        // the prescaled texture.
        SDL_SetRenderTarget(renderer_, nullptr);
    }
    SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
    SDL_RenderClear(renderer_);
    const SDL_Rect place{layout.picture.x, layout.picture.y, layout.picture.width, layout.picture.height};
    SDL_RenderCopy(renderer_, scaled, nullptr, &place);
    SDL_RenderPresent(renderer_);
}

void RendererDrawing::fill_source(const uint8_t* pixels, const Colours& colours) {
    void* texels = nullptr;
    int pitch = 0;
    if (SDL_LockTexture(source_, nullptr, &texels, &pitch) != 0) return;
    for (size_t y = 0; y < frame_height; ++y) {
        // Rows are stepped by the pitch in bytes, which may be more than the 320 × 4 = 1280 that a
        // row of texels fills.
        auto* row = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(texels) + y * static_cast<size_t>(pitch));
        for (size_t x = 0; x < frame_width; ++x) row[x] = colours[pixels[y * frame_width + x]];
    }
    SDL_UnlockTexture(source_);
}

// The prescaled texture of the layout's size, made again when the window's size asks
// for another.
void RendererDrawing::fit_prescaled(const PictureLayout& layout) {
    if (prescaled_ && prescaled_width_ == layout.prescale_width && prescaled_height_ == layout.prescale_height) return;
    if (prescaled_) SDL_DestroyTexture(prescaled_);
    prescaled_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET, layout.prescale_width,
                                   layout.prescale_height);
    prescaled_width_ = layout.prescale_width;
    prescaled_height_ = layout.prescale_height;
    // Linear for the second step only; the source texture stays on nearest, so the whole-number
    // step keeps its edges sharp.
    if (prescaled_) SDL_SetTextureScaleMode(prescaled_, SDL_ScaleModeLinear);
}

// The same two steps on the processor, straight into the window's surface where it
// takes 32-bit colour as it is, else through a conversion.
class SurfaceDrawing final : public PictureDrawing {
public:
    explicit SurfaceDrawing(SDL_Window* window) : window_(window) {}
    void draw(const uint8_t* pixels, const Colours& colours) override;

private:
    void lay_out(SDL_Surface* surface);

    SDL_Window* window_;
    SharpScaler scaler_;
    SDL_Surface* laid_out_surface_ = nullptr;
    int laid_out_width_ = 0, laid_out_height_ = 0;
    PixelRect place_;
    std::vector<uint32_t> scaled_;
};

void SurfaceDrawing::draw(const uint8_t* pixels, const Colours& colours) {
    // Asked for at every draw, since SDL replaces the surface when the window's size changes and
    // the old pointer is then invalid.
    SDL_Surface* surface = SDL_GetWindowSurface(window_);
    if (!surface) return;
    lay_out(surface);
    const uint32_t format = surface->format->format;
    // The top left corner of the picture's place, in bytes: with 4 bytes per pixel, a place at x
    // 160, y 0 starts 640 bytes in.
    auto* target =
        static_cast<uint8_t*>(surface->pixels) + place_.y * surface->pitch + place_.x * surface->format->BytesPerPixel;
    // These two formats differ only in the top byte, alpha or unused, so the same 32-bit values
    // suit both. The scaler takes its row stride in pixels, hence the pitch divided by 4.
    if (format == SDL_PIXELFORMAT_ARGB8888 || format == SDL_PIXELFORMAT_RGB888) {
        scaler_.scale(pixels, colours, reinterpret_cast<uint32_t*>(target), static_cast<size_t>(surface->pitch) / 4);
    } else {
        // Rows are packed here without padding, so the stride is the place's own width; the buffer
        // is kept from draw to draw.
        scaled_.resize(static_cast<size_t>(place_.width) * static_cast<size_t>(place_.height));
        scaler_.scale(pixels, colours, scaled_.data(), static_cast<size_t>(place_.width));
        SDL_ConvertPixels(place_.width, place_.height, SDL_PIXELFORMAT_ARGB8888, scaled_.data(), place_.width * 4,
                          format, target, surface->pitch);
    }
    SDL_UpdateWindowSurface(window_);
}

// A new surface, or one of a new size, is laid out again and cleared to black.
void SurfaceDrawing::lay_out(SDL_Surface* surface) {
    if (surface == laid_out_surface_ && surface->w == laid_out_width_ && surface->h == laid_out_height_) return;
    const PictureLayout layout = layout_picture(surface->w, surface->h);
    scaler_.set_layout(layout);
    place_ = layout.picture;
    laid_out_surface_ = surface;
    laid_out_width_ = surface->w;
    laid_out_height_ = surface->h;
    // Once per layout is enough, because draw writes only inside place_ and the black around it
    // stays.
    SDL_FillRect(surface, nullptr, SDL_MapRGB(surface->format, 0, 0, 0));
}

}  // namespace

std::unique_ptr<PictureDrawing> open_picture_drawing(SDL_Window* window, std::string& why_not) {
    SDL_Renderer* renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_PRESENTVSYNC);
    // A renderer that works on the processor leaves source null, just as a missing renderer or a
    // failed texture does, and all three take the surface below.
    SDL_Texture* source = renderer && !renders_on_processor(renderer)
                              ? SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING,
                                                  frame_width, frame_height)
                              : nullptr;
    if (source) {
        SDL_SetTextureScaleMode(source, SDL_ScaleModeNearest);
        return std::make_unique<RendererDrawing>(renderer, source);
    }
    // The renderer has to go first: SDL does not allow a window's surface to be used alongside a
    // renderer on the same window.
    if (renderer) SDL_DestroyRenderer(renderer);
    // The window's own surface, with no GL behind it.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    // Fetched here so that a failure is reported with SDL's reason now; draw itself returns
    // silently when there is no surface.
    if (!SDL_GetWindowSurface(window)) {
        why_not = SDL_GetError();
        return nullptr;
    }
    return std::make_unique<SurfaceDrawing>(window);
}

}  // namespace platform::pc::window
