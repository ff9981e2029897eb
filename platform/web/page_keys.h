#pragma once
// The PC keyboard's XT scan code set 1 for a key as the browser names it (the
// KeyboardEvent's code: where the key sits, whatever the layout).

#include <optional>

#include "platform/machine/keyboard.h"

namespace platform::web {

// The key's set-1 code, or nothing for a key the PC keyboard does not have.
std::optional<pc::Set1Key> page_key(const char* dom_code);

}  // namespace platform::web
