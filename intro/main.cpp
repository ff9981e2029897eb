#include "intro/intro.h"
#include "platform/platform.h"

int main(int argc, char** argv) {
    return platform::run_program({.name = "intro", .entry = intro::intro_main, .makes_sound = true}, argc, argv);
}
