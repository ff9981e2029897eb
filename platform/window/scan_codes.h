#pragma once
// The PC keyboard's XT scan code set 1 for the keys a host reports by their USB HID
// usage (which is what SDL's scancodes are). A release is the make code + 0x80; the
// keys that the AT keyboard added beside the XT's send 0xE0 before either code.

#include <cstdint>
#include <optional>

namespace platform::host {

struct Set1Key {
    uint8_t make = 0;
    bool extended = false;  // preceded by 0xE0
    friend bool operator==(const Set1Key&, const Set1Key&) = default;
};

inline constexpr uint8_t extended_prefix = 0xE0;
inline constexpr uint8_t break_bit = 0x80;

// The key's set-1 code, or nothing for a key the PC keyboard does not have.
std::optional<Set1Key> set1_key(uint32_t hid_usage);

}  // namespace platform::host
