#pragma once
// The keyboard controller's data port: port 0x60 reads the last scan code the keyboard
// sent (XT set 1; a release is the make code + 0x80). The type-ahead buffer that the
// BIOS fills from it is among the BIOS services.

#include <cstdint>

#include "platform/platform.h"

namespace platform::host {

inline constexpr uint8_t scan_code_release_bit = 0x80;
constexpr bool is_make_code(uint8_t scan_code) { return (scan_code & scan_code_release_bit) == 0; }

struct KeyboardPort {
    uint8_t last_scan_code = 0;

    static constexpr bool claims(uint16_t port) { return port == port::keyboard_data; }
    uint8_t read_port(uint16_t /*port*/) const { return last_scan_code; }
};

}  // namespace platform::host
