#include "platform/window/scan_codes.h"

#include <SDL.h>

#include <array>

namespace platform::pc::window {
namespace {

struct Entry {
    uint16_t usage;
    Set1Key key;
};

constexpr Set1Key plain(uint8_t make) { return {make, false}; }
constexpr Set1Key extended(uint8_t make) { return {make, true}; }

// Pause (an 0xE1 sequence with no break) is left out: no program reads it.
constexpr Entry entries[] = {
    // Letters A to Z.
    {0x04, plain(0x1E)},
    {0x05, plain(0x30)},
    {0x06, plain(0x2E)},
    {0x07, plain(0x20)},
    {0x08, plain(0x12)},
    {0x09, plain(0x21)},
    {0x0A, plain(0x22)},
    {0x0B, plain(0x23)},
    {0x0C, plain(0x17)},
    {0x0D, plain(0x24)},
    {0x0E, plain(0x25)},
    {0x0F, plain(0x26)},
    {0x10, plain(0x32)},
    {0x11, plain(0x31)},
    {0x12, plain(0x18)},
    {0x13, plain(0x19)},
    {0x14, plain(0x10)},
    {0x15, plain(0x13)},
    {0x16, plain(0x1F)},
    {0x17, plain(0x14)},
    {0x18, plain(0x16)},
    {0x19, plain(0x2F)},
    {0x1A, plain(0x11)},
    {0x1B, plain(0x2D)},
    {0x1C, plain(0x15)},
    {0x1D, plain(0x2C)},
    // Digits 1 to 9 and 0.
    {0x1E, plain(0x02)},
    {0x1F, plain(0x03)},
    {0x20, plain(0x04)},
    {0x21, plain(0x05)},
    {0x22, plain(0x06)},
    {0x23, plain(0x07)},
    {0x24, plain(0x08)},
    {0x25, plain(0x09)},
    {0x26, plain(0x0A)},
    {0x27, plain(0x0B)},
    // Enter, Esc, Backspace, Tab, Space, punctuation, Caps Lock.
    {0x28, plain(0x1C)},
    {0x29, plain(0x01)},
    {0x2A, plain(0x0E)},
    {0x2B, plain(0x0F)},
    {0x2C, plain(0x39)},
    {0x2D, plain(0x0C)},
    {0x2E, plain(0x0D)},
    {0x2F, plain(0x1A)},
    {0x30, plain(0x1B)},
    {0x31, plain(0x2B)},
    {0x32, plain(0x2B)},
    {0x33, plain(0x27)},
    {0x34, plain(0x28)},
    {0x35, plain(0x29)},
    {0x36, plain(0x33)},
    {0x37, plain(0x34)},
    {0x38, plain(0x35)},
    {0x39, plain(0x3A)},
    // F1 to F12.
    {0x3A, plain(0x3B)},
    {0x3B, plain(0x3C)},
    {0x3C, plain(0x3D)},
    {0x3D, plain(0x3E)},
    {0x3E, plain(0x3F)},
    {0x3F, plain(0x40)},
    {0x40, plain(0x41)},
    {0x41, plain(0x42)},
    {0x42, plain(0x43)},
    {0x43, plain(0x44)},
    {0x44, plain(0x57)},
    {0x45, plain(0x58)},
    // Print Screen, Scroll Lock; Insert, Home, Page Up, Delete, End, Page Down; the arrows.
    {0x46, extended(0x37)},
    {0x47, plain(0x46)},
    {0x49, extended(0x52)},
    {0x4A, extended(0x47)},
    {0x4B, extended(0x49)},
    {0x4C, extended(0x53)},
    {0x4D, extended(0x4F)},
    {0x4E, extended(0x51)},
    {0x4F, extended(0x4D)},
    {0x50, extended(0x4B)},
    {0x51, extended(0x50)},
    {0x52, extended(0x48)},
    // The keypad: Num Lock, / * - + Enter, 1 to 9, 0 and the point.
    {0x53, plain(0x45)},
    {0x54, extended(0x35)},
    {0x55, plain(0x37)},
    {0x56, plain(0x4A)},
    {0x57, plain(0x4E)},
    {0x58, extended(0x1C)},
    {0x59, plain(0x4F)},
    {0x5A, plain(0x50)},
    {0x5B, plain(0x51)},
    {0x5C, plain(0x4B)},
    {0x5D, plain(0x4C)},
    {0x5E, plain(0x4D)},
    {0x5F, plain(0x47)},
    {0x60, plain(0x48)},
    {0x61, plain(0x49)},
    {0x62, plain(0x52)},
    {0x63, plain(0x53)},
    // The key beside left Shift on ISO keyboards; the menu key.
    {0x64, plain(0x56)},
    {0x65, extended(0x5D)},
    // Ctrl, Shift, Alt and the Windows keys, left then right.
    {0xE0, plain(0x1D)},
    {0xE1, plain(0x2A)},
    {0xE2, plain(0x38)},
    {0xE3, extended(0x5B)},
    {0xE4, extended(0x1D)},
    {0xE5, plain(0x36)},
    {0xE6, extended(0x38)},
    {0xE7, extended(0x5C)},
};

constexpr size_t usage_count = 0xE8;

constexpr std::array<std::optional<Set1Key>, usage_count> by_usage = [] {
    std::array<std::optional<Set1Key>, usage_count> table{};
    for (const Entry& entry : entries) table[entry.usage] = entry.key;
    return table;
}();

}  // namespace

std::optional<Set1Key> set1_key(uint32_t hid_usage) {
    if (hid_usage >= usage_count) return std::nullopt;
    return by_usage[hid_usage];
}

front_end::HostKey host_key(const SDL_Keysym& key, bool repeat) {
    return {set1_key(key.scancode), key.scancode == SDL_SCANCODE_PAUSE, (key.mod & KMOD_ALT) != 0, repeat};
}

bool is_modifier(const SDL_Keysym& key) {
    switch (key.sym) {
        case SDLK_LCTRL:
        case SDLK_RCTRL:
        case SDLK_LSHIFT:
        case SDLK_RSHIFT:
        case SDLK_LALT:
        case SDLK_RALT:
        case SDLK_LGUI:
        case SDLK_RGUI: return true;
        default: return false;
    }
}

}  // namespace platform::pc::window
