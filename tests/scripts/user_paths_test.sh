#!/usr/bin/env bash
# The scripts as a user meets them: run.sh, test.sh and scripts/, run in a copy of them
# with stand-ins (fake_tool) on PATH for the build, the emulators and the server, so that
# each case shows the script's own logic in a moment. A table of cases, each one
# command, its exit status, what it says and what it starts; then the cases that need
# more than one process: two runs at once, and a stop sent to the script alone.
set -euo pipefail
set -m  # background jobs of their own, which Ctrl+C's signal reaches as a terminal's would
source_dir=$(cd "$(dirname "$0")/../.." && pwd)

work=$(mktemp -d)
jobs_started=()  # each a process group of its own, ended with all it started at the end
end_all() {
  local job
  for job in "${jobs_started[@]}"; do kill -- "-$job" 2>/dev/null || true; done
  rm -rf "$work"
}
trap end_all EXIT
trap "exit 1" INT TERM HUP
project=$work/project
mkdir -p "$project/platform/dos" "$work/bin" "$work/fake"
cp -r "$source_dir/run.sh" "$source_dir/test.sh" "$source_dir/scripts" "$source_dir/web" "$project/"
cp "$source_dir/platform/dos/dosbox.conf" "$project/platform/dos/"
for tool in cmake ctest dpkg-query xdpyinfo qemu-system-i386 bochs dosbox node emcc npm clang-tidy; do
  ln -s "$source_dir/tests/scripts/fake_tool" "$work/bin/$tool"
done
export PATH="$work/bin:$PATH" FAKE_DIR="$work/fake" FAKE_LOG="$work/fake/log" DISPLAY=:1
unset WAYLAND_DISPLAY CMAKE_BUILD_PARALLEL_LEVEL CTEST_PARALLEL_LEVEL FAKE_HOLD FAKE_BUILD_GATE FAKE_BUILD_FAILS

failures=0
fail() {
  echo "not ok - $case_name: $*"
  failures=$((failures + 1))
}

# Before each case: no build, no log, no run left of the one before.
fresh() {
  rm -rf "$project/build" "${work:?}/fake/"* "$work/cache" "$work/link"
  : >"$FAKE_LOG"
}

# Whether the file $1 holds every text of $2 (texts split by ';'), or, with lacks as $3,
# none of them; a failure for each that is wrong.
check_texts() {
  local file=$1 texts=$2 mode=${3:-has} text texts_list
  [ -n "$texts" ] || return 0
  IFS=';' read -ra texts_list <<<"$texts"
  for text in "${texts_list[@]}"; do
    if grep -qF -- "$text" "$file"; then
      [ "$mode" = has ] || fail "$(basename "$file") holds '$text'"
    else
      [ "$mode" = lacks ] || fail "$(basename "$file") lacks '$text'"
    fi
  done
}

# Waits until the file $1 holds the text $2 (a line said, a step logged; an empty text:
# anything): whether it did within a minute, a limit only for an event that never comes.
wait_for_text() {
  local deadline=$((SECONDS + 60))
  until grep -qF -- "$2" "$1" 2>/dev/null; do
    ((SECONDS < deadline)) || return 1
    sleep 0.02
  done
}

# name | command, in the project's copy | status | it says (stdout and stderr) | it does
# not say | the tools' log shows | the log does not show. Texts are split by ';'.
cases=$(cat <<'CASES'
run.sh --help is its own usage, with every command | ./run.sh --help | 0 | ./run.sh web [;./run.sh dos [;./run.sh qemu [;./run.sh bochs [;./run.sh flag --help | | | cmake
run.sh qemu --help is the usage, not an unknown program | ./run.sh qemu --help | 0 | ./run.sh qemu [ | unknown | | cmake;qemu-system
build-dos --help | scripts/build-dos --help | 0 | scripts/build-dos [VARIANT] | unknown | | cmake
build-web --help builds nothing | scripts/build-web --help | 0 | Builds the page | | | cmake
run-dosbox, run-qemu and run-bochs take --help | scripts/run-dosbox --help; scripts/run-qemu --help; scripts/run-bochs --help | 0 | scripts/run-dosbox [;scripts/run-qemu [;scripts/run-bochs [ | | | cmake
count-dos-flight and measure-dos-flight take --help | scripts/count-dos-flight --help; scripts/measure-dos-flight --help | 0 | scripts/count-dos-flight [--timing] [CYCLES...];scripts/measure-dos-flight [CYCLES...] | | | cmake;dosbox
count-dos-flight refuses a figure of cycles that is none | scripts/count-dos-flight --timing 0 | 2 | count-dos-flight: '0' is no figure of cycles | | | cmake
measure-dos-flight refuses a figure of cycles that is none | scripts/measure-dos-flight 10000 12x | 2 | measure-dos-flight: '12x' is no figure of cycles | | | cmake;dosbox
test.sh --help starts nothing | ./test.sh --help | 0 | ./test.sh --quick | | | cmake
test.sh refuses what it does not take | ./test.sh --fast | 2 | unknown option '--fast' | | | cmake
qemu refuses an extra word | ./run.sh qemu flag extra | 2 | qemu takes one program;not 'extra' | | | cmake;qemu-system
dos refuses an extra word | ./run.sh dos trails extra | 2 | not 'extra' | | | cmake;dosbox
bochs refuses an extra word | ./run.sh bochs intro extra | 2 | not 'extra' | | | cmake;bochs
run-qemu refuses an extra word itself | scripts/run-qemu flag extra | 2 | run-qemu: takes one program;not 'extra' | | | qemu-system
run.sh through a symbolic link | mkdir "$work/link" && ln -s "$project/run.sh" "$work/link/pcrun" && "$work/link/pcrun" flag --headless | 0 | flag ran build 1: --headless;flag was started by @work@/link/pcrun | No such file | |
no HOME nor XDG_CACHE_HOME and the tree unwritable: refused | mkdir -p build && rmdir build && touch build && env -u HOME -u XDG_CACHE_HOME ./run.sh flag | 1 | set XDG_CACHE_HOME | building… | | cmake
the tree unwritable: the build is in the cache folder | touch build && XDG_CACHE_HOME="$work/cache" ./run.sh flag | 0 | building in @work@/cache/pc-programs/;flag ran build 1 | | |
build/dos holds the six shipped files alone | scripts/build-dos >/dev/null && ls -A build/dos | 0 | flag.com;flag.img;intro.com;intro.img;trails.com;trails.img | .elf;image.com;CMake | |
dos with a display that does not answer: one line, no DOSBox | DISPLAY=:99 ./run.sh dos flag | 1 | run-dosbox: no window for DOSBox: the X display :99 (DISPLAY) does not answer | | | dosbox
bochs with a display that does not answer: one line, no Bochs | DISPLAY=:99 ./run.sh bochs flag | 1 | run-bochs: no window for Bochs: the X display :99 (DISPLAY) does not answer | | | bochs -q
qemu with a display that does not answer: headless, the sound not blamed | DISPLAY=:99 ./run.sh qemu flag | 0 | the X display :99 (DISPLAY) does not answer; flag runs headless and silent;boot: exit=0 | audio | -display none |
dos trails holds its last picture for a key | ./run.sh dos trails | 0 | | | -c @echo off;-c trails.com -c pause > nul -c exit |
dos flag ends with its program | ./run.sh dos flag | 0 | | | -c flag.com -c exit | pause
web says one line and keeps its build's output | mkdir -p build/web-work/adplug/a/src && touch build/web-work/adplug/a/src/nukedopl.c && ./run.sh web flag | 0 | building… | Linking;build/web: | node scripts/serve-web.mjs build/web 8080 flag |
a failed web build shows its output and where it is kept | mkdir -p build/web-work/adplug/a/src && touch build/web-work/adplug/a/src/nukedopl.c && FAKE_BUILD_FAILS=1 ./run.sh web | 1 | error: the build failed here;run.sh: the build failed (its output is above and in build/web-build.log) | | | node
test.sh --quick: the host tests alone, at the parallel levels given | CMAKE_BUILD_PARALLEL_LEVEL=3 CTEST_PARALLEL_LEVEL=2 ./test.sh --quick | 0 | | | -DPC_EMULATOR_TESTS=OFF;cmake --build build/test -j 3;ctest --test-dir build/test -j 2;^Release\.files$ | -R ^WindowTest;npm;clang-tidy;web-tools;make-dos;build/sanitize;build/fuzz
CASES
)

trim() {
  local text=$1
  text=${text#"${text%%[![:space:]]*}"}
  printf '%s' "${text%"${text##*[![:space:]]}"}"
}

while IFS='|' read -r case_name command status says lacks logged not_logged; do
  case_name=$(trim "$case_name")
  fresh
  actual=0
  (cd "$project" && eval "$command") >"$work/output" 2>&1 </dev/null || actual=$?
  before=$failures
  [ "$actual" -eq "$(trim "$status")" ] || fail "exit status $actual, not $(trim "$status")"
  says=$(trim "$says")
  check_texts "$work/output" "${says//@work@/$work}"
  check_texts "$work/output" "$(trim "$lacks")" lacks
  check_texts "$FAKE_LOG" "$(trim "$logged")"
  check_texts "$FAKE_LOG" "$(trim "$not_logged")" lacks
  if [ "$failures" -eq "$before" ]; then
    echo "ok - $case_name"
  else
    sed 's/^/    /' "$work/output"
  fi
done <<<"$cases"

# Two runs of flag and a build of the page at once: the later two wait for the first
# build, each saying so; the first run's program starts and keeps running from its own
# file while the second run builds again over the build's file and runs to its end.
case_name="two runs and the page at once: one build at a time, each run on its own build"
fresh
before=$failures
mkdir -p "$project/build/web-work/adplug/a/src"
touch "$project/build/web-work/adplug/a/src/nukedopl.c"
(cd "$project" && FAKE_BUILD_GATE="$work/fake/build-gate" FAKE_HOLD="$work/fake/run-gate" ./run.sh flag) >"$work/first" 2>&1 &
first=$!
jobs_started+=("$first")
wait_for_text "$FAKE_LOG" "cmake built $project/build/release" || fail "the first build never started"
(cd "$project" && ./run.sh flag) >"$work/second" 2>&1 &
second=$!
jobs_started+=("$second")
(cd "$project" && ./run.sh web) >"$work/page" 2>&1 &
page=$!
jobs_started+=("$page")
wait_for_text "$work/second" "run.sh: waiting for another build in $project/build to end" || fail "the second run did not say it waits"
wait_for_text "$work/page" "run.sh: waiting for another build in $project/build to end" || fail "the page's build did not say it waits"
[ "$(grep -c '^cmake built' "$FAKE_LOG")" -eq 1 ] || fail "another build ran beside the first"
touch "$work/fake/build-gate"
wait_for_text "$work/first" "flag ran build 1" || fail "the first run did not start its program"
wait "$second" || fail "the second run failed"
wait "$page" || fail "the page's run failed"
check_texts "$work/second" "flag ran build 2;flag ended; its file holds build 2"
touch "$work/fake/run-gate"
wait "$first" || fail "the first run failed"
check_texts "$work/first" "flag ran build 1;flag ended; its file holds build 1"
awk '/^cmake built/ { if (open) overlap = 1; open = 1 } /^cmake ended/ { open = 0 } END { exit overlap }' "$FAKE_LOG" ||
  fail "two builds overlapped"
if [ "$failures" -eq "$before" ]; then
  echo "ok - $case_name"
else
  tail -n +1 "$work/first" "$work/second" "$work/page" "$FAKE_LOG" | sed 's/^/    /'
fi

# A stop signal sent to run-qemu or run-bochs alone (not to its process group, as
# Ctrl+C in a terminal sends it) ends the emulator it started.
for script in run-qemu:qemu-system-i386 run-bochs:bochs; do
  emulator=${script#*:} script=${script%%:*}
  case_name="SIGINT to $script alone ends $emulator"
  fresh
  before=$failures
  (cd "$project" && FAKE_HOLD=1 exec "scripts/$script" trails) >"$work/output" 2>&1 &
  pid=$!
  jobs_started+=("$pid")
  wait_for_text "$work/fake/$emulator.pid" "" || fail "$emulator never started"
  kill -INT "$pid"
  actual=0
  wait "$pid" || actual=$?
  [ "$actual" -eq 130 ] || fail "exit status $actual, not 130"
  emulator_pid=$(cat "$work/fake/$emulator.pid" 2>/dev/null || true)
  if [ -n "$emulator_pid" ] && kill -0 "$emulator_pid" 2>/dev/null; then
    fail "$emulator is still running"
    kill "$emulator_pid"
  fi
  if [ "$failures" -eq "$before" ]; then echo "ok - $case_name"; fi
done

case_name="shellcheck finds nothing in the scripts"
if (cd "$source_dir" && shellcheck -x run.sh test.sh .ci/run scripts/lib.sh scripts/build-dos scripts/build-web \
  scripts/run-dosbox scripts/run-qemu scripts/run-bochs tests/scripts/user_paths_test.sh tests/scripts/fake_tool) \
  >"$work/output" 2>&1; then
  echo "ok - $case_name"
else
  fail "it says:"
  sed 's/^/    /' "$work/output"
fi

[ "$failures" -eq 0 ] || { echo "$failures failed" >&2; exit 1; }
