/*
 * Hands intro_main to the platform's runner and returns the result as exit status.
 */
#include "intro/intro.h"
#include "platform/platform.h"
#include "platform/programs.h"

int main(int argc, char** argv) {
    return platform::run_program(
        {.name = platform::listed_program("intro"), .entry = intro::intro_main, .makes_sound = true}, argc, argv);
}
