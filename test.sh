#!/usr/bin/env bash
# Installs what is missing and runs the tests:
#   ./test.sh           the whole suite, as CI runs it (about 15 minutes on 15 cores): it
#                       builds the page, and the DOS files with CMake's default generator
#                       as a CMake user would, and runs every test twice: an optimised
#                       build with warnings as errors (with clang-tidy, and the DOSBox,
#                       QEMU, Bochs and page tests), and a build with AddressSanitizer and
#                       UndefinedBehaviorSanitizer; then a bounded run of the libFuzzer
#                       target.
#   ./test.sh --quick   the unit tests, the host programs' runs and the scripts' tests,
#                       in the optimised build (build/test), for the edit-build-test loop:
#                       about 20 seconds once built. No DOSBox, QEMU, Bochs or Chromium,
#                       no window tests (they keep real time), whole releases
#                       (scripts/release), sanitizers, fuzzing or clang-tidy.
# CMAKE_BUILD_PARALLEL_LEVEL: how many build jobs run at once (every core unless set);
# CTEST_PARALLEL_LEVEL: how many tests (as many as the build jobs unless set).
set -euo pipefail
cd "$(dirname "$0")"
source scripts/lib.sh

quick=0
for arg in "$@"; do
  case $arg in
    --help | -h) print_usage "$0"; exit 0 ;;
    --quick) quick=1 ;;
    *) echo "test.sh: unknown option '$arg'; it takes --quick or nothing (see ./test.sh --help)" >&2; exit 2 ;;
  esac
done

jobs=${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}
test_jobs=${CTEST_PARALLEL_LEVEL:-$jobs}
for count in "$jobs" "$test_jobs"; do
  if ! [[ "$count" =~ ^[1-9][0-9]*$ ]]; then
    echo "test.sh: CMAKE_BUILD_PARALLEL_LEVEL and CTEST_PARALLEL_LEVEL take a number of jobs, not '$count'" >&2
    exit 2
  fi
done

scripts/install-deps

build_and_test() {
  local dir=$1; shift
  cmake -S . -B "$dir" -G Ninja -DPC_WARNINGS_AS_ERRORS=ON "$@" >/dev/null
  cmake --build "$dir" -j "$jobs"
  # The window tests keep real time and each starts an X server of its own, so they run
  # one at a time, after the rest. --quick leaves them out, and the two whole releases
  # (each builds the DOS files and the page) too.
  if [ "$quick" -eq 1 ]; then
    ctest --test-dir "$dir" -j "$test_jobs" --output-on-failure -E '^WindowTest\.|^Release\.files$'
    return
  fi
  ctest --test-dir "$dir" -j "$test_jobs" --output-on-failure -E '^WindowTest\.'
  ctest --test-dir "$dir" --output-on-failure -R '^WindowTest\.'
}

if [ "$quick" -eq 1 ]; then
  build_and_test build/test -DCMAKE_BUILD_TYPE=RelWithDebInfo -DPC_EMULATOR_TESTS=OFF -DPC_PAGE_TESTS=OFF
  exit 0
fi

# The page, and the npm packages that its tests drive Chromium with (tests/web/).
scripts/build-web
npm ci --prefix tests/web --no-audit --no-fund --silent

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

build_and_test build/test -DCMAKE_BUILD_TYPE=RelWithDebInfo -DPC_EMULATOR_TESTS=ON -DPC_PAGE_TESTS=ON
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
