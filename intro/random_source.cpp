#include "intro/random_source.h"

namespace intro {

int32_t random_draw() { return 0; }

}  // namespace intro
