#include "flag/flag.h"
#include "platform/platform.h"

int main(int argc, char** argv) { return platform::run_program({"flag", flag::flag_main}, argc, argv); }
