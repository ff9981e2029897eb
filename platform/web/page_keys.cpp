#include "platform/web/page_keys.h"

#include <emscripten/dom_pk_codes.h>

namespace platform::web {

// Emscripten's physical key codes are the set-1 make codes, 0xE0 in the high byte for the
// extended keys (Num Lock, listed there as extended, is a plain key on the PC, and Pause
// has Num Lock's code there). Those of the keys that the PC keyboard lacks (F13 and up,
// the media and language keys) and Print Screen and Pause, whose set-1 codes are
// sequences, are left out.
std::optional<pc::Set1Key> page_key(const char* dom_code) {
    const auto code = static_cast<uint32_t>(emscripten_compute_dom_pk_code(dom_code));
    const auto make = static_cast<uint8_t>(code & 0xFF);
    if (code >= DOM_PK_ESCAPE && code <= DOM_PK_F12 && code != DOM_PK_PRINT_SCREEN && code != DOM_PK_PAUSE)
        return pc::Set1Key{make, false};
    if (code == DOM_PK_NUM_LOCK) return pc::Set1Key{make, false};
    switch (code) {
        case DOM_PK_NUMPAD_ENTER:
        case DOM_PK_CONTROL_RIGHT:
        case DOM_PK_NUMPAD_DIVIDE:
        case DOM_PK_ALT_RIGHT:
        case DOM_PK_META_LEFT:
        case DOM_PK_META_RIGHT:
        case DOM_PK_CONTEXT_MENU: return pc::Set1Key{make, true};
        default: break;
    }
    if (code >= DOM_PK_HOME && code <= DOM_PK_DELETE) return pc::Set1Key{make, true};  // the arrow and edit keys
    return std::nullopt;
}

}  // namespace platform::web
