#pragma once
// flag's main routine: the wave table, mode 0x13, the waving flag, text mode, the end.

namespace flag {

void flag_main();

}  // namespace flag
