#pragma once
// A front end shows the machine to a person while it runs (the window) and may keep
// showing it once the program has ended.

#include <memory>
#include <string>

#include "platform/machine/machine.h"
#include "platform/platform.h"

namespace platform::pc::window {

// How the window opens and ends.
struct WindowSettings {
    uint32_t scale = 0;  // window size as a multiple of 320 × 240; 0: the default size
    bool fullscreen = false;
    bool exit_at_end = false;  // close as soon as the program ends
};

class FrontEnd : public MachineObserver {
public:
    // The program has ended on its own (not stopped); the front end may keep its last
    // picture up until the user is done with it.
    virtual void after_program_end(Machine&) {}
};

// Opens the window for the program, or gives nullptr and says why no display could be
// opened.
std::unique_ptr<FrontEnd> open_window(const Program& program, const WindowSettings& settings, Machine& machine,
                                      std::string& why_not);

}  // namespace platform::pc::window
