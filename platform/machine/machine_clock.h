#pragma once
// The machine's one clock as its devices see it: the time now, and for a device that a
// program polls, moving time on to the edge the program waits for (retraces and timer
// interrupts happen on the way, at their exact times).

#include "platform/machine/virtual_time.h"

namespace platform::host {

class MachineClock {
public:
    virtual VirtualTime now() const = 0;
    virtual void advance_to(VirtualTime target) = 0;

protected:
    ~MachineClock() = default;
};

}  // namespace platform::host
