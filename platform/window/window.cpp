// The window front end: the machine's pictures in an SDL window, its sound on the sound
// device and the host's keys at its keyboard port, in real time.
//
// The window watches the machine like any observer. At each refresh it takes a copy of
// the screen and holds the machine while its wall-clock pacer waits (wall_clock_pacer.h):
// meanwhile each held picture is presented as its moment comes, and the host's events
// are passed on. A picture the same as the one on screen is not drawn again.

#include <SDL.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include "platform/front_end/held_pictures.h"
#include "platform/window/audio_output.h"
#include "platform/window/frame_pacing.h"
#include "platform/window/scan_codes.h"
#include "platform/window/wall_clock_pacer.h"
#include "platform/window/window.h"
#include "platform/window/window_manager.h"
#include "platform/window/window_scaling.h"

namespace platform::pc::window {
namespace {

constexpr int default_width = 1280;
constexpr int default_height = 960;
constexpr int minimum_height = 240;

using Colours = std::array<uint32_t, 256>;

// The ARGB colour of each palette index.
Colours colours_of(const front_end::Picture& picture) {
    return front_end::picture_colours(picture, [](uint8_t red, uint8_t green, uint8_t blue) {
        return 0xFF000000u | uint32_t{red} << 16 | uint32_t{green} << 8 | blue;
    });
}

bool is_modifier(SDL_Keycode key) {
    switch (key) {
        case SDLK_LCTRL:
        case SDLK_RCTRL:
        case SDLK_LSHIFT:
        case SDLK_RSHIFT:
        case SDLK_LALT:
        case SDLK_RALT:
        case SDLK_LGUI:
        case SDLK_RGUI: return true;
        default: return false;
    }
}

// F11, and Enter with Alt held: the window's own keys, which the program never sees.
bool is_fullscreen_key(const SDL_Keysym& key) {
    return key.sym == SDLK_F11 || ((key.sym == SDLK_RETURN || key.sym == SDLK_KP_ENTER) && (key.mod & KMOD_ALT));
}

// SDL falls back on drivers that draw nowhere where there is no display; those only
// when asked for by name (SDL_VIDEODRIVER).
bool shows_on_a_screen(const char* driver) {
    const bool asked_for = SDL_getenv("SDL_VIDEODRIVER") != nullptr;
    return driver && (asked_for || (std::strcmp(driver, "offscreen") != 0 && std::strcmp(driver, "dummy") != 0));
}

// Whether the environment names a display to open, or a video driver by name; without
// one SDL would only find its invisible offscreen driver, after noise on stderr from the
// Wayland library.
bool display_named() {
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER"})
        if (const char* value = SDL_getenv(name); value && *value) return true;
    return false;
}

// Whether the renderer's work is done by the processor after all: SDL's software
// renderer, or a GL without a graphics card under it.
bool renders_on_processor(SDL_Renderer* renderer) {
    SDL_RendererInfo info{};
    if (SDL_GetRendererInfo(renderer, &info) != 0 || (info.flags & SDL_RENDERER_SOFTWARE)) return true;
    if (std::strncmp(info.name, "opengl", 6) != 0) return false;
    using GetString = const unsigned char* (*)(unsigned);
    constexpr unsigned gl_renderer = 0x1F01;
    const auto get_string = reinterpret_cast<GetString>(SDL_GL_GetProcAddress("glGetString"));
    const auto* name = get_string ? reinterpret_cast<const char*>(get_string(gl_renderer)) : nullptr;
    return name && (std::strstr(name, "llvmpipe") || std::strstr(name, "softpipe") || std::strstr(name, "Software"));
}

// The window's size for the scale asked for (0: the default), as a whole multiple of
// 320 × 240 that fits on the display where the one asked for would not; says so.
void fit_to_display(const char* program_name, int scale, int& width, int& height) {
    SDL_Rect usable{};
    if (SDL_GetDisplayUsableBounds(0, &usable) != 0 || usable.w <= 0 || usable.h <= 0) return;
    if (width <= usable.w && height <= usable.h) return;
    const int fitting = std::max(1, std::min(usable.w / frame_width, usable.h / minimum_height));
    width = fitting * frame_width;
    height = fitting * minimum_height;
    if (scale)
        std::fprintf(stderr, "%s: --scale %d is larger than the display; the window is %d x %d (--scale %d)\n",
                     program_name, scale, width, height, fitting);
}

class Window final : public FrontEnd, public PacedWindow {
public:
    Window(const Program& program, const WindowSettings& settings, Machine& machine);
    ~Window() override;
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;

    // Empty where the window is open; otherwise why it could not be.
    const std::string& failure() const { return failure_; }

    void on_refresh(const RefreshView& view) override;
    void on_audio(const int16_t* samples, size_t count) override;
    void on_exit(const ExitView& view) override;
    void after_program_end(Machine&) override;

private:
    void open_renderer();
    bool handle_events() override;
    void show_held(size_t count) override;
    void handle_event(const SDL_Event& event);
    void handle_key(const SDL_KeyboardEvent& key);
    void set_fullscreen(bool fullscreen);
    void cover_display(bool cover);
    void close();
    void update_display_rate();
    void show(std::unique_ptr<front_end::Picture> picture);
    void redraw();
    void draw_with_renderer();
    void draw_into_surface();

    Machine& machine_;
    bool exit_at_end_ = false;
    std::string failure_;
    bool video_started_ = false;
    SDL_Window* window_ = nullptr;
    std::unique_ptr<AudioOutput> audio_;
    std::unique_ptr<WallClockPacer> pacer_;
    int display_hz_ = 0;
    bool covering_display_ = false;  // fullscreen with no window manager: the window's own doing
    SDL_Rect windowed_{};            // and the window's place before

    std::unique_ptr<front_end::Picture> shown_;  // the picture on screen, and its colours
    Colours shown_colours_{};
    // With a graphics card: the two steps of the scaling as textures.
    SDL_Renderer* renderer_ = nullptr;
    SDL_Texture* source_ = nullptr;     // the 320 × 200 picture
    SDL_Texture* prescaled_ = nullptr;  // enlarged by whole numbers, nearest neighbour
    int prescaled_width_ = 0, prescaled_height_ = 0;
    // Without one: the same two steps on the processor, into the window's own surface.
    SharpScaler scaler_;
    SDL_Surface* laid_out_surface_ = nullptr;
    int laid_out_width_ = 0, laid_out_height_ = 0;
    PixelRect surface_place_;
    std::vector<uint32_t> scaled_;

    front_end::HeldPictures held_;  // in the pacer's order
    bool ends_in_graphics_ = false;
    bool closed_ = false;
    bool holding_last_picture_ = false;
    bool key_pressed_ = false;
};

Window::Window(const Program& program, const WindowSettings& settings, Machine& machine)
    : machine_(machine), exit_at_end_(settings.exit_at_end) {
    // The host's own SIGINT and SIGTERM handlers stop the run; SDL's would only post a quit.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    if (!display_named()) {
        failure_ = "neither DISPLAY nor WAYLAND_DISPLAY is set";
        return;
    }
    // Unless the user names a driver, only the display's own drivers are tried, so that
    // a display that cannot be opened is told with SDL's reason instead of SDL settling
    // quietly on its invisible offscreen driver.
    if (!SDL_getenv("SDL_VIDEODRIVER"))
        SDL_SetHint(SDL_HINT_VIDEODRIVER, SDL_getenv("WAYLAND_DISPLAY") ? "wayland,x11" : "x11");
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        failure_ = SDL_GetError();
        return;
    }
    video_started_ = true;
    if (!shows_on_a_screen(SDL_GetCurrentVideoDriver())) {
        failure_ = "no X11 or Wayland display to open a window on";
        return;
    }
    const int scale = static_cast<int>(settings.scale);
    int width = scale ? scale * frame_width : default_width;
    int height = scale ? scale * minimum_height : default_height;
    fit_to_display(program.name, scale, width, height);
    // With no window manager, a window that starts fullscreen is made covering the
    // display, its windowed place the centred one.
    SDL_Rect place{SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width, height};
    SDL_Rect display{};
    Uint32 flags = SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
    if (settings.fullscreen && !has_window_manager() && SDL_GetDisplayBounds(0, &display) == 0) {
        windowed_ = {display.x + (display.w - width) / 2, display.y + (display.h - height) / 2, width, height};
        place = display;
        covering_display_ = true;
    } else if (settings.fullscreen) {
        flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
    }
    window_ = SDL_CreateWindow(program.name, place.x, place.y, place.w, place.h, flags);
    if (!window_) {
        failure_ = SDL_GetError();
        return;
    }
    open_renderer();
    if (!renderer_) {
        // The window's own surface, with no GL behind it.
        SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
        if (!SDL_GetWindowSurface(window_)) {
            failure_ = SDL_GetError();
            return;
        }
    }
    SDL_SetWindowMinimumSize(window_, frame_width, minimum_height);
    update_display_rate();
    if (program.makes_sound) audio_ = std::make_unique<AudioOutput>(program.name);
    SoundQueue* sound = audio_ && audio_->has_device() ? audio_.get() : nullptr;
    pacer_ = std::make_unique<WallClockPacer>(steady_wall_clock(), *this, sound);
    show(std::make_unique<front_end::Picture>());
}

Window::~Window() {
    audio_.reset();
    if (prescaled_) SDL_DestroyTexture(prescaled_);
    if (source_) SDL_DestroyTexture(source_);
    if (renderer_) SDL_DestroyRenderer(renderer_);
    if (window_) SDL_DestroyWindow(window_);
    if (video_started_) SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

// A renderer with a graphics card behind it, or none: a GL that runs on the processor
// (Mesa's llvmpipe, as under Xvfb) costs several times what the processor's own scaling
// straight into the window's surface does.
void Window::open_renderer() {
    renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_PRESENTVSYNC);
    if (renderer_ && !renders_on_processor(renderer_))
        source_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING, frame_width,
                                    frame_height);
    if (!source_) {
        if (renderer_) SDL_DestroyRenderer(renderer_);
        renderer_ = nullptr;
        return;
    }
    SDL_SetTextureScaleMode(source_, SDL_ScaleModeNearest);
}

// ---- the pictures ------------------------------------------------------------------

void Window::show_held(size_t count) { show(held_.take_newest_of(count)); }

// ---- the machine's reports ---------------------------------------------------------

// The keys that come in while the pacer waits go to the machine's keyboard, which
// sends them on one code a refresh.
void Window::on_refresh(const RefreshView& view) {
    if (closed_) return;
    if (display_shows_refresh(view.n, display_hz_)) {
        held_.hold_refresh(view);
        pacer_->hold(view.t);
    }
    pacer_->let_machine_reach(view.t);
}

void Window::on_audio(const int16_t* samples, size_t count) {
    pacer_->start();
    if (audio_) audio_->queue(samples, count);
}

// The last picture, and the rest of the time until it, so that the sound queued ahead
// plays out before the window goes or holds still.
void Window::on_exit(const ExitView& view) {
    if (closed_) return;
    ends_in_graphics_ = view.screen.is_graphics();
    held_.hold_end(machine_.retraces_started(), view);
    pacer_->hold(view.t);
    pacer_->finish_at(view.t);
}

// A program that ends in graphics mode leaves its last picture up until a key, a close
// or a stop (SIGINT, SIGTERM), which the wait checks for every tenth of a second.
void Window::after_program_end(Machine&) {
    if (closed_ || !ends_in_graphics_ || exit_at_end_) return;
    holding_last_picture_ = true;
    key_pressed_ = false;
    constexpr int stop_check_ms = 100;
    SDL_Event event;
    while (!closed_ && !key_pressed_ && !machine_.stop_requested())
        if (SDL_WaitEventTimeout(&event, stop_check_ms)) handle_event(event);
}

// ---- events ------------------------------------------------------------------------

// The host's events are fetched from the display once, then taken one by one (polling
// for each would ask the display again every time).
bool Window::handle_events() {
    SDL_PumpEvents();
    SDL_Event event;
    while (SDL_PeepEvents(&event, 1, SDL_GETEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) > 0) handle_event(event);
    return !closed_;
}

void Window::handle_event(const SDL_Event& event) {
    switch (event.type) {
        case SDL_QUIT: close(); break;
        case SDL_KEYDOWN:
        case SDL_KEYUP: handle_key(event.key); break;
        case SDL_WINDOWEVENT:
            switch (event.window.event) {
                case SDL_WINDOWEVENT_CLOSE: close(); break;
                case SDL_WINDOWEVENT_SIZE_CHANGED:
                case SDL_WINDOWEVENT_EXPOSED: redraw(); break;
                case SDL_WINDOWEVENT_DISPLAY_CHANGED: update_display_rate(); break;
                default: break;
            }
            break;
        default: break;
    }
}

// Every key but the window's own goes to the machine's keyboard as its set-1 key.
void Window::handle_key(const SDL_KeyboardEvent& key) {
    const bool pressed = key.type == SDL_KEYDOWN;
    if (is_fullscreen_key(key.keysym)) {
        if (pressed && !key.repeat)
            set_fullscreen(!covering_display_ && !(SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN_DESKTOP));
        return;
    }
    if (pressed && !is_modifier(key.keysym.sym)) key_pressed_ = true;
    if (const auto code = set1_key(key.keysym.scancode)) machine_.key_event(*code, pressed);
}

// Fullscreen through the window manager where there is one. Without one the window
// covers the display itself, so that it has the size SDL lays the picture out for, and
// goes back to its place after.
void Window::set_fullscreen(bool fullscreen) {
    if (covering_display_ || !has_window_manager())
        cover_display(fullscreen);
    else
        SDL_SetWindowFullscreen(window_, fullscreen ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
}

void Window::cover_display(bool cover) {
    if (cover == covering_display_) return;
    if (cover) {
        SDL_Rect display{};
        if (SDL_GetDisplayBounds(std::max(0, SDL_GetWindowDisplayIndex(window_)), &display) != 0) return;
        SDL_GetWindowPosition(window_, &windowed_.x, &windowed_.y);
        SDL_GetWindowSize(window_, &windowed_.w, &windowed_.h);
        SDL_SetWindowPosition(window_, display.x, display.y);
        SDL_SetWindowSize(window_, display.w, display.h);
    } else {
        SDL_SetWindowSize(window_, windowed_.w, windowed_.h);
        SDL_SetWindowPosition(window_, windowed_.x, windowed_.y);
    }
    covering_display_ = cover;
}

// Closing the window stops the machine at its next step; the host then finishes every
// capture. Closing it on the last picture of a program that has ended only ends the wait.
void Window::close() {
    closed_ = true;
    machine_.inhibit_keyboard(true);  // the keys still waiting never reach the program
    if (!holding_last_picture_) machine_.request_stop();
}

void Window::update_display_rate() {
    SDL_DisplayMode mode{};
    const int display = SDL_GetWindowDisplayIndex(window_);
    display_hz_ = (display >= 0 && SDL_GetCurrentDisplayMode(display, &mode) == 0) ? mode.refresh_rate : 0;
}

// ---- drawing -----------------------------------------------------------------------

// A picture that looks the same as the one on screen is not drawn again.
void Window::show(std::unique_ptr<front_end::Picture> picture) {
    const Colours colours = colours_of(*picture);
    const bool same = shown_ && colours == shown_colours_ && (!picture->graphics || picture->pixels == shown_->pixels);
    if (shown_) held_.reuse(std::move(shown_));
    shown_ = std::move(picture);
    shown_colours_ = colours;
    if (!same) redraw();
}

void Window::redraw() {
    if (!shown_) return;
    if (renderer_)
        draw_with_renderer();
    else
        draw_into_surface();
}

// The picture enlarged by whole numbers without filtering into a texture, which is
// then scaled linearly by what is left into its 4:3 place, black around it.
void Window::draw_with_renderer() {
    void* texels = nullptr;
    int pitch = 0;
    if (SDL_LockTexture(source_, nullptr, &texels, &pitch) != 0) return;
    for (size_t y = 0; y < frame_height; ++y) {
        auto* row = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(texels) + y * static_cast<size_t>(pitch));
        for (size_t x = 0; x < frame_width; ++x) row[x] = shown_colours_[shown_->pixels[y * frame_width + x]];
    }
    SDL_UnlockTexture(source_);
    int output_width = 0, output_height = 0;
    SDL_GetRendererOutputSize(renderer_, &output_width, &output_height);
    const PictureLayout layout = layout_picture(output_width, output_height);
    if (!prescaled_ || prescaled_width_ != layout.prescale_width || prescaled_height_ != layout.prescale_height) {
        if (prescaled_) SDL_DestroyTexture(prescaled_);
        prescaled_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET,
                                       layout.prescale_width, layout.prescale_height);
        prescaled_width_ = layout.prescale_width;
        prescaled_height_ = layout.prescale_height;
        if (prescaled_) SDL_SetTextureScaleMode(prescaled_, SDL_ScaleModeLinear);
    }
    SDL_Texture* scaled = prescaled_ ? prescaled_ : source_;
    if (prescaled_) {
        SDL_SetRenderTarget(renderer_, prescaled_);
        SDL_RenderCopy(renderer_, source_, nullptr, nullptr);
        SDL_SetRenderTarget(renderer_, nullptr);
    }
    SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
    SDL_RenderClear(renderer_);
    const SDL_Rect place{layout.picture.x, layout.picture.y, layout.picture.width, layout.picture.height};
    SDL_RenderCopy(renderer_, scaled, nullptr, &place);
    SDL_RenderPresent(renderer_);
}

// The same two steps on the processor, straight into the window's surface where it
// takes 32-bit colour as it is, else through a conversion.
void Window::draw_into_surface() {
    SDL_Surface* surface = SDL_GetWindowSurface(window_);
    if (!surface) return;
    if (surface != laid_out_surface_ || surface->w != laid_out_width_ || surface->h != laid_out_height_) {
        const PictureLayout layout = layout_picture(surface->w, surface->h);
        scaler_.set_layout(layout);
        surface_place_ = layout.picture;
        laid_out_surface_ = surface;
        laid_out_width_ = surface->w;
        laid_out_height_ = surface->h;
        SDL_FillRect(surface, nullptr, SDL_MapRGB(surface->format, 0, 0, 0));
    }
    const PixelRect& place = surface_place_;
    const uint32_t format = surface->format->format;
    auto* target =
        static_cast<uint8_t*>(surface->pixels) + place.y * surface->pitch + place.x * surface->format->BytesPerPixel;
    if (format == SDL_PIXELFORMAT_ARGB8888 || format == SDL_PIXELFORMAT_RGB888) {
        scaler_.scale(shown_->pixels.data(), shown_colours_, reinterpret_cast<uint32_t*>(target),
                      static_cast<size_t>(surface->pitch) / 4);
    } else {
        scaled_.resize(static_cast<size_t>(place.width) * static_cast<size_t>(place.height));
        scaler_.scale(shown_->pixels.data(), shown_colours_, scaled_.data(), static_cast<size_t>(place.width));
        SDL_ConvertPixels(place.width, place.height, SDL_PIXELFORMAT_ARGB8888, scaled_.data(), place.width * 4, format,
                          target, surface->pitch);
    }
    SDL_UpdateWindowSurface(window_);
}

}  // namespace

std::unique_ptr<FrontEnd> open_window(const Program& program, const WindowSettings& settings, Machine& machine,
                                      std::string& why_not) {
    auto window = std::make_unique<Window>(program, settings, machine);
    if (!window->failure().empty()) {
        why_not = window->failure();
        return nullptr;
    }
    return window;
}

}  // namespace platform::pc::window
