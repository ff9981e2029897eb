#include "platform/machine/host_error.h"

#include <cstdio>

namespace platform::pc {
namespace {

// The length of the printable character that text starts with, in UTF-8; 0 where it
// starts with a control byte (C0 or DEL), a C1 control character (U+0080 to U+009F) or
// a byte that begins no valid character.
size_t printable_character(std::string_view text) {
    const auto byte = [&](size_t i) { return i < text.size() ? static_cast<unsigned char>(text[i]) : 0u; };
    const unsigned lead = byte(0);
    if (lead >= 0x20 && lead < 0x7F) return 1;
    size_t length = 0;
    unsigned lowest = 0x80, highest = 0xBF;  // the second byte's range: no overlong form, surrogate or C1
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        if (lead == 0xC2) lowest = 0xA0;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        if (lead == 0xE0) lowest = 0xA0;
        if (lead == 0xED) highest = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        if (lead == 0xF0) lowest = 0x90;
        if (lead == 0xF4) highest = 0x8F;
    } else {
        return 0;
    }
    if (byte(1) < lowest || byte(1) > highest) return 0;
    for (size_t i = 2; i < length; ++i)
        if (byte(i) < 0x80 || byte(i) > 0xBF) return 0;
    return length;
}

// A byte as $'…' writes it.
std::string escaped(unsigned char byte) {
    switch (byte) {
        case '\a': return "\\a";
        case '\b': return "\\b";
        case '\t': return "\\t";
        case '\n': return "\\n";
        case '\v': return "\\v";
        case '\f': return "\\f";
        case '\r': return "\\r";
        case 0x1B: return "\\e";
        case '\\': return "\\\\";
        case '\'': return "\\'";
        default: break;
    }
    if (byte >= 0x20 && byte < 0x7F) return std::string(1, static_cast<char>(byte));
    char hex[8];
    std::snprintf(hex, sizeof hex, "\\x%02x", byte);
    return hex;
}

bool all_printable(std::string_view text) {
    for (size_t length = 0; !text.empty(); text.remove_prefix(length))
        if ((length = printable_character(text)) == 0) return false;
    return true;
}

}  // namespace

std::string shell_quoted(std::string_view name) {
    std::string out;
    if (all_printable(name)) {
        out = "'";
        for (const char c : name) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
        return out + "'";
    }
    out = "$'";
    while (!name.empty()) {
        const size_t length = printable_character(name);
        if (length > 1) {
            out += name.substr(0, length);
        } else {
            out += escaped(static_cast<unsigned char>(name.front()));
        }
        name.remove_prefix(length > 1 ? length : 1);
    }
    return out + "'";
}

std::string command_word(std::string_view word) {
    constexpr std::string_view plain = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789_./+-,:@%";
    if (!word.empty() && word.find_first_not_of(plain) == std::string_view::npos) return std::string(word);
    return shell_quoted(word);
}

}  // namespace platform::pc
