#include "intro/sine_table.h"

namespace intro {

void build_sine_table(int32_t*, uint16_t) {}

}  // namespace intro
