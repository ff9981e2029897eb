#include "intro/sound/fm_driver.h"

namespace intro {

void fm_reset() {}
void fm_load_patch(uint8_t, const FmPatch&) {}

}  // namespace intro
