#!/usr/bin/env bash
# Installs what is missing, builds the page and, with CMake's default generator, the DOS
# files that once needed Ninja, and runs the whole test suite twice: an optimised build
# with warnings as errors (with clang-tidy, and the DOS, QEMU and page tests), and a
# build with AddressSanitizer and UndefinedBehaviorSanitizer; then a bounded run of the
# libFuzzer target.
set -euo pipefail
cd "$(dirname "$0")"
scripts/install-deps
jobs=$(nproc)

# The page, and the npm packages that its tests drive Chromium with (tests/web/).
scripts/build-web
npm ci --prefix tests/web --no-audit --no-fund --silent

build_and_test() {
  local dir=$1; shift
  cmake -S . -B "$dir" -G Ninja -DPC_WARNINGS_AS_ERRORS=ON "$@" >/dev/null
  cmake --build "$dir" -j "$jobs"
  # The window tests keep real time and each starts an X server of its own, so they run
  # one at a time, after the rest.
  ctest --test-dir "$dir" -j "$jobs" --output-on-failure -E '^WindowTest\.'
  ctest --test-dir "$dir" --output-on-failure -R '^WindowTest\.'
}

# clang-tidy's bugprone and performance checks (.clang-tidy) over every source of the
# optimised build but the generated ones; a finding fails the run.
tidy() {
  local dir=$1
  sed -n 's/^ *"file": "\(.*\)",\{0,1\}$/\1/p' "$dir/compile_commands.json" | grep -v "^$PWD/build/" | sort -u |
    xargs -P "$jobs" -n 4 clang-tidy -p "$dir" --quiet 2>/dev/null
}

# CMake's default generator, Unix Makefiles, as a CMake user builds: the DOS files whose
# packing tools come from another folder's target (the rest is built with Ninja below).
cmake -S . -B build/make-dos -G "Unix Makefiles" -C cmake/dos-build.cmake -DPC_DOS_TEST_PROGRAMS=ON >/dev/null
cmake --build build/make-dos -j "$jobs" --target intro_com veccheck_com >/dev/null

build_and_test build/test -DCMAKE_BUILD_TYPE=RelWithDebInfo -DPC_PAGE_TESTS=ON
tidy build/test
echo "clang-tidy: no finding"
build_and_test build/sanitize -DCMAKE_BUILD_TYPE=Debug -DPC_SANITIZE=ON -DPC_BUILD_BENCH=OFF

# The libFuzzer target, built with clang and both sanitizers in its own folder and run
# for a bounded time; a failing input is left in build/fuzz/ with the run's log.
fuzz_seconds=25
cmake -S . -B build/fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
  -DPC_WARNINGS_AS_ERRORS=ON -DPC_BUILD_FUZZ=ON -DPC_BUILD_TESTS=OFF -DPC_BUILD_BENCH=OFF >/dev/null
cmake --build build/fuzz -j "$jobs" --target fill_triangle_fuzz
fuzz_log=build/fuzz/fill_triangle_fuzz.log
if build/fuzz/tests/fuzz/fill_triangle_fuzz -max_total_time="$fuzz_seconds" -artifact_prefix=build/fuzz/ 2>"$fuzz_log"; then
  echo "fill_triangle_fuzz: $(grep -E '^Done' "$fuzz_log"), no failure"
else
  tail -n 60 "$fuzz_log"
  echo "fill_triangle_fuzz failed: the input that failed is in build/fuzz/, the log in $fuzz_log" >&2
  exit 1
fi
