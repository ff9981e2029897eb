/*
 * Starts trails_main through the platform's runner, under its listed name.
 */
#include "platform/platform.h"
#include "platform/programs.h"
#include "trails/trails.h"

int main(int argc, char** argv) {
    return platform::run_program({platform::listed_program("trails"), trails::trails_main}, argc, argv);
}
