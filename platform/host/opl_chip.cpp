#include "platform/host/opl_chip.h"

namespace platform::host {

// No synthesis yet: the registers are still written and logged.
std::unique_ptr<OplChip> make_opl_chip(const std::string&) { return nullptr; }

}  // namespace platform::host
