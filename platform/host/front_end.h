#pragma once
// A front end shows the machine to a person while it runs (the window) and may keep
// showing it once the program has ended.

#include <memory>
#include <string>

#include "platform/host/host_options.h"
#include "platform/host/machine.h"
#include "platform/platform.h"

namespace platform::host {

class FrontEnd : public MachineObserver {
public:
    // The program has ended on its own (not stopped); the front end may keep its last
    // picture up until the user is done with it.
    virtual void after_program_end(Machine&) {}
};

// Opens the window for the program, or gives nullptr and says why no display could be
// opened.
std::unique_ptr<FrontEnd> open_window(const Program& program, const HostOptions& options, Machine& machine,
                                      std::string& why_not);

}  // namespace platform::host
