#pragma once

namespace flag {

void flag_main();

}  // namespace flag
