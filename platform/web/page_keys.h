#pragma once
// The PC keyboard's XT scan code set 1 for a key as the browser names it (the
// KeyboardEvent's code: where the key sits, whatever the layout).

#include <cstdint>
#include <optional>

namespace platform::web {

struct PageKey {
    uint8_t make = 0;
    bool extended = false;  // preceded by 0xE0
};

inline constexpr uint8_t extended_prefix = 0xE0;
inline constexpr uint8_t break_bit = 0x80;

// The key's set-1 code, or nothing for a key the PC keyboard does not have.
std::optional<PageKey> page_key(const char* dom_code);

}  // namespace platform::web
