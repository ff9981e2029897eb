#pragma once
// The window: the front end that shows the machine to a person in an SDL window, with
// its sound, in real time.

#include <memory>
#include <string>

#include "platform/front_end/front_end.h"
#include "platform/machine/machine.h"
#include "platform/platform.h"

namespace platform::pc::window {

// How the window opens and ends.
struct WindowSettings {
    uint32_t scale = 0;  // window size as a multiple of 320 × 240; 0: the default size
    bool fullscreen = false;
    bool exit_at_end = false;  // close as soon as the program ends
};

// Opens the window for the program, or gives nullptr and says why no display could be
// opened.
std::unique_ptr<front_end::FrontEnd> open_window(const Program& program, const WindowSettings& settings,
                                                 Machine& machine, std::string& why_not);

}  // namespace platform::pc::window
