#include "flag/flag.h"

#include "platform/platform.h"

namespace flag {

void flag_main() { platform::terminate(0); }

}  // namespace flag
