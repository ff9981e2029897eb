#include "intro/intro.h"
#include "platform/platform.h"

int main(int argc, char** argv) { return platform::run_program({"intro", intro::intro_main}, argc, argv); }
