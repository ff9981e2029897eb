#include "trails/trails.h"

#include "platform/platform.h"

namespace trails {

void trails_main() { platform::terminate(0); }

}  // namespace trails
