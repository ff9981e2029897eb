/*
 * Pairs flag_main with the "flag" listing; run_program's result becomes the exit status.
 */
#include "flag/flag.h"
#include "platform/platform.h"
#include "platform/programs.h"

int main(int argc, char** argv) {
    return platform::run_program({platform::listed_program("flag"), flag::flag_main}, argc, argv);
}
