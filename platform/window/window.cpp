// The window front end: the machine's pictures in an SDL window, its sound on the sound
// device and the host's keys at its keyboard port, in real time.
//
// The window watches the machine like any observer. At each refresh it takes a copy of
// the screen and holds the machine while its wall-clock pacer waits (wall_clock_pacer.h):
// meanwhile each held picture is presented as its moment comes, and the host's events
// are passed on: the PC's keys to the machine, the watcher's to the front-end core
// (front_end.h) and the pacer. A picture that looks the same as the one on screen is not
// drawn again.

#include "platform/window/window.h"

#include <SDL.h>

#include <cstdio>
#include <memory>

#include "platform/capture/png_capture.h"
#include "platform/window/audio_output.h"
#include "platform/window/display.h"
#include "platform/window/display_loss.h"
#include "platform/window/frame_pacing.h"
#include "platform/window/fullscreen.h"
#include "platform/window/picture_drawing.h"
#include "platform/window/scan_codes.h"
#include "platform/window/wall_clock_pacer.h"
#include "platform/window/window_title.h"

namespace platform::pc::window {
namespace {

class Window final : public front_end::FrontEnd, public PacedWindow {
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
    bool handle_events() override;
    bool wait_for_events() override;
    void show_held(size_t count) override;
    bool display_usable();
    void handle_event(const SDL_Event& event);
    void handle_key(const SDL_KeyboardEvent& key);
    void act_on(front_end::WatcherKey key);
    void toggle_pause();
    void save_picture();
    void close();
    void update_display_rate();
    void update_title();
    void redraw();

    const char* program_name_;
    Machine& machine_;
    front_end::FrontEndCore core_;
    bool exit_at_end_ = false;
    std::string failure_;
    bool video_started_ = false;
    SDL_Window* window_ = nullptr;
    std::unique_ptr<PictureDrawing> drawing_;
    Fullscreen fullscreen_;
    std::unique_ptr<AudioOutput> audio_;
    std::unique_ptr<WallClockPacer> pacer_;
    int display_hz_ = 0;
    std::string title_;

    bool ends_in_graphics_ = false;
    bool closed_ = false;
    bool display_gone_ = false;  // no call may reach the display any more
    bool holding_last_picture_ = false;
    bool key_pressed_ = false;
};

Window::Window(const Program& program, const WindowSettings& settings, Machine& machine)
    : program_name_(program.name), machine_(machine), core_(machine, program.name), exit_at_end_(settings.exit_at_end),
      title_(program.name) {
    if (!start_video(failure_)) return;
    video_started_ = true;
    int width = 0, height = 0;
    window_size(program.name, settings.scale, width, height);
    const Fullscreen::Opening opening = fullscreen_.opening(settings.fullscreen, width, height);
    window_ = SDL_CreateWindow(program.name, opening.place.x, opening.place.y, opening.place.w, opening.place.h,
                               opening.flags);
    if (!window_) {
        failure_ = SDL_GetError();
        return;
    }
    watch_for_display_loss(window_);
    drawing_ = open_picture_drawing(window_, failure_);
    if (!drawing_) return;
    SDL_SetWindowMinimumSize(window_, frame_width, minimum_window_height);
    update_display_rate();
    if (program.makes_sound) audio_ = std::make_unique<AudioOutput>(program.name);
    SoundQueue* sound = audio_ && audio_->has_device() ? audio_.get() : nullptr;
    pacer_ = std::make_unique<WallClockPacer>(steady_wall_clock(), *this, sound);
    redraw();
}

// Once the display has gone, SDL's window and renderer are left as they are: taking
// them down would reach the display again.
Window::~Window() {
    audio_.reset();
    if (display_lost()) {
        static_cast<void>(drawing_.release());
        return;
    }
    drawing_.reset();
    if (window_) SDL_DestroyWindow(window_);
    if (video_started_) SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

// ---- the machine's reports ---------------------------------------------------------

// Every refresh is held, so that a step can go to any, but the pacer wakes only for
// those the display shows. The keys that come in while the pacer waits go to the
// machine's keyboard, which sends them on one code a refresh.
void Window::on_refresh(const RefreshView& view) {
    if (closed_) return;
    core_.held().hold_refresh(view);
    pacer_->hold(view.t, display_shows_refresh(view.n, display_hz_));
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
    core_.held().hold_end(machine_.retraces_started(), view);
    pacer_->hold(view.t);
    pacer_->finish_at(view.t);
}

// A program that ends in graphics mode leaves its last picture up until a key, a close
// or a stop (SIGINT, SIGTERM), which the wait checks for every tenth of a second.
void Window::after_program_end(Machine&) {
    if (closed_ || !ends_in_graphics_ || exit_at_end_) return;
    core_.end();
    update_title();
    holding_last_picture_ = true;
    key_pressed_ = false;
    while (!closed_ && !key_pressed_ && !machine_.stop_requested()) wait_for_events();
}

void Window::show_held(size_t count) {
    if (core_.show_newest_of(count)) redraw();
    if (core_.paused()) update_title();
}

// ---- events ------------------------------------------------------------------------

// The host's events are fetched from the display once, then taken one by one (polling
// for each would ask the display again every time).
bool Window::handle_events() {
    if (!display_usable()) return false;
    SDL_PumpEvents();
    SDL_Event event;
    while (display_usable() && SDL_PeepEvents(&event, 1, SDL_GETEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) > 0)
        handle_event(event);
    return !closed_ && !machine_.stop_requested();
}

bool Window::wait_for_events() {
    constexpr int stop_check_ms = 100;
    SDL_Event event;
    if (display_usable() && SDL_WaitEventTimeout(&event, stop_check_ms)) handle_event(event);
    return handle_events();
}

// A display that has gone away closes the window, said once.
bool Window::display_usable() {
    if (display_gone_ || !display_lost()) return !display_gone_;
    display_gone_ = true;
    std::fprintf(stderr, "%s: the display %s went away; the run ends as when its window is closed\n", program_name_,
                 lost_display_name());
    close();
    return false;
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

// The watcher's keys are the window's; every other key goes to the machine's keyboard
// as its set-1 key, and any but a modifier ends the wait on the last picture.
void Window::handle_key(const SDL_KeyboardEvent& key) {
    const bool pressed = key.type == SDL_KEYDOWN;
    const front_end::HostKey host = host_key(key.keysym, key.repeat != 0);
    if (pressed && !is_modifier(key.keysym) && !front_end::watcher_key(host)) key_pressed_ = true;
    if (const auto watcher = core_.take_key(host, pressed)) act_on(*watcher);
}

void Window::act_on(front_end::WatcherKey key) {
    switch (key) {
        case front_end::WatcherKey::fullscreen: fullscreen_.toggle(window_); break;
        case front_end::WatcherKey::pause: toggle_pause(); break;
        case front_end::WatcherKey::step:
            if (const auto target = core_.step_target(); target && core_.paused()) pacer_->step_to(*target);
            break;
        case front_end::WatcherKey::save_picture: save_picture(); break;
    }
}

// The core refuses a pause once the run has ended; the pacer follows only a change.
void Window::toggle_pause() {
    const bool was_paused = core_.paused();
    core_.set_paused(!was_paused);
    if (core_.paused() == was_paused) return;
    if (core_.paused())
        pacer_->pause();
    else
        pacer_->resume();
    update_title();
}

// The picture on screen, with the bytes its --png would have, beside the program.
void Window::save_picture() {
    const std::string name = core_.picture_name();
    if (name.empty()) {
        std::fprintf(stderr, "%s: no picture to save: the screen shows none\n", program_name_);
        return;
    }
    try {
        const std::string path = capture::save_screen_png(name, core_.shown().screen());
        std::fprintf(stderr, "%s: saved the picture shown as %s\n", program_name_, shell_quoted(path).c_str());
    } catch (const HostError& error) {
        std::fprintf(stderr, "%s: %s\n", program_name_, error.what());
    }
}

// Closing the window stops the machine at its next step; the host then finishes every
// capture. Closing it on the last picture of a program that has ended only ends the wait.
void Window::close() {
    closed_ = true;
    machine_.inhibit_keyboard(true);  // the keys still waiting never reach the program
    if (!holding_last_picture_) machine_.request_stop();
}

void Window::update_display_rate() { display_hz_ = display_rate(window_); }

void Window::update_title() {
    std::string title = core_.title();
    if (title == title_ || !display_usable()) return;
    title_ = std::move(title);
    set_window_title(window_, title_);
}

void Window::redraw() {
    if (!display_usable()) return;
    const front_end::Picture& picture = core_.shown();
    drawing_->draw(picture.pixels.data(),
                   front_end::picture_colours(picture, [](uint8_t red, uint8_t green, uint8_t blue) {
                       return 0xFF000000u | uint32_t{red} << 16 | uint32_t{green} << 8 | blue;
                   }));
}

}  // namespace

std::unique_ptr<front_end::FrontEnd> open_window(const Program& program, const WindowSettings& settings,
                                                 Machine& machine, std::string& why_not) {
    auto window = std::make_unique<Window>(program, settings, machine);
    if (!window->failure().empty()) {
        why_not = window->failure();
        return nullptr;
    }
    return window;
}

}  // namespace platform::pc::window
