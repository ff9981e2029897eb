#pragma once
// A failure of the host itself (a file, a device, a missing program, a bad setting),
// with a message that names the thing and what to do. Every layer of the host may throw
// it; the process reports it in one line.

#include <stdexcept>

namespace platform::pc {

struct HostError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

}  // namespace platform::pc
