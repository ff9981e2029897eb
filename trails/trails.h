#pragma once

namespace trails {

void trails_main();

}  // namespace trails
