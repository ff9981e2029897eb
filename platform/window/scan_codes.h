#pragma once
// The PC keyboard's XT scan code set 1 (keyboard.h) for the keys a host reports by their
// USB HID usage (which is what SDL's scancodes are).

#include <cstdint>
#include <optional>

#include "platform/machine/keyboard.h"

namespace platform::pc::window {

// The key's set-1 code, or nothing for a key the PC keyboard does not have.
std::optional<Set1Key> set1_key(uint32_t hid_usage);

}  // namespace platform::pc::window
