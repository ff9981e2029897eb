#pragma once
// The keyboard and its controller's data port: port 0x60 reads the last scan code the
// keyboard sent (XT set 1; a release is the make code + 0x80, and the keys the AT
// keyboard added beside the XT's send 0xE0 before either code). The type-ahead buffer
// that the BIOS fills from it is among the BIOS services.
//
// The keys a front end reports wait in the keyboard's own buffer and are sent one code a
// refresh, so that a program which reads the port once a frame sees the make code of
// even the shortest press before its break code.

#include <cstdint>
#include <deque>
#include <optional>

#include "platform/platform.h"

namespace platform::pc {

inline constexpr uint8_t scan_code_release_bit = 0x80;
inline constexpr uint8_t extended_key_prefix = 0xE0;
constexpr bool is_make_code(uint8_t scan_code) { return (scan_code & scan_code_release_bit) == 0; }

// A key of the PC keyboard by its set-1 make code.
struct Set1Key {
    uint8_t make = 0;
    bool extended = false;  // preceded by 0xE0
    friend bool operator==(const Set1Key&, const Set1Key&) = default;
};

struct Keyboard {
    uint8_t last_scan_code = 0;  // what port 0x60 reads
    std::deque<uint8_t> unsent;  // the codes of reported keys not yet sent, oldest first
    // While the controller inhibits the keyboard, the keyboard keeps its codes and sends
    // them once it is let go again.
    bool inhibited = false;

    // The key's codes, pressed or released, after those still waiting.
    void queue(Set1Key key, bool pressed) {
        if (key.extended) unsent.push_back(extended_key_prefix);
        unsent.push_back(pressed ? key.make : static_cast<uint8_t>(key.make | scan_code_release_bit));
    }
    // The oldest waiting code, taken from the buffer; none while inhibited.
    std::optional<uint8_t> take_next() {
        if (inhibited || unsent.empty()) return std::nullopt;
        const uint8_t code = unsent.front();
        unsent.pop_front();
        return code;
    }

    static constexpr bool claims(uint16_t port) { return port == port::keyboard_data; }
    uint8_t read_port(uint16_t /*port*/) const { return last_scan_code; }
};

}  // namespace platform::pc
