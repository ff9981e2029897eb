#pragma once
// The programs, by name, in one list: each executable takes its name from it, the page
// offers them in its order (page_main.cpp, and web/page.js, which a test keeps equal),
// the host knows them among another program's arguments, and a test keeps the lists of
// run.sh and the scripts equal to it.

namespace platform {

inline constexpr const char* program_names[] = {"intro", "flag", "trails"};

constexpr bool same_name(const char* a, const char* b) {
    while (*a != '\0' && *a == *b) ++a, ++b;
    return *a == *b;
}

// The list's own name for a program. A name the list does not hold reads past its end,
// which is no constant, so that it does not compile.
consteval const char* listed_program(const char* name) {
    int i = 0;
    while (!same_name(program_names[i], name)) ++i;
    return program_names[i];
}

}  // namespace platform
