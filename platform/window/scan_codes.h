#pragma once
// The PC keyboard's XT scan code set 1 (keyboard.h) for the keys a host reports by their
// USB HID usage (which is what SDL's scancodes are), and SDL's keys as the front-end
// core takes them.

#include <cstdint>
#include <optional>

#include "platform/front_end/front_end.h"
#include "platform/machine/keyboard.h"

struct SDL_Keysym;

namespace platform::pc::window {

// The key's set-1 code, or nothing for a key the PC keyboard does not have.
std::optional<Set1Key> set1_key(uint32_t hid_usage);

// A key of SDL's as the front-end core takes it.
front_end::HostKey host_key(const SDL_Keysym& key, bool repeat);
// Ctrl, Shift, Alt or a Windows key: held with others, not pressed for itself.
bool is_modifier(const SDL_Keysym& key);

}  // namespace platform::pc::window
