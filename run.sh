#!/usr/bin/env bash
# Installs what is missing, builds, and runs a program (intro unless named first), or
# builds the page and serves it on this machine (web; port 8080 or the next free one):
#   ./run.sh [intro|flag|trails] [host options...]
#   ./run.sh web [PORT]
# or builds the DOS files and runs one in DOSBox's window (intro unless named):
#   ./run.sh dos [intro|flag|trails]
# or boots one's floppy image, whose boot loader stands in for DOS, on QEMU's PC or
# Bochs' (in a window; QEMU also headless):
#   ./run.sh qemu [intro|flag|trails]
#   ./run.sh bochs [intro|flag|trails]
# The build happens in the project folder; a program runs in the caller's folder, so
# relative capture paths land where the caller stands. The build of a program says one
# line on stderr, and shows its output only when it fails.
set -euo pipefail
project=$(cd "$(dirname "$0")" && pwd)
build="$project/build/release"

program=intro
case "${1:-}" in
  intro | flag | trails) program=$1; shift ;;
  web | dos | qemu | bochs) program=$1 ;;
  "" | -*) ;;
  *)
    echo "run.sh: there is no program '$1': name intro, flag or trails (or none for intro), then its options;" \
      "or web for the page, dos for the DOS files, or qemu or bochs for them on QEMU's or Bochs' PC" >&2
    exit 2
    ;;
esac

"$project/scripts/install-deps" >&2
if [ "$program" = web ]; then
  cd "$project"
  scripts/build-web
  exec node scripts/serve-web.mjs build/web "${2:-8080}"
fi
if [ "$program" = dos ]; then
  dos_program=${2:-intro}
  case "$dos_program" in
    intro | flag | trails) ;;
    *) echo "run.sh: there is no DOS program '$dos_program': name intro, flag or trails" >&2; exit 2 ;;
  esac
  "$project/scripts/build-dos"
  if [ -z "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
    echo "run.sh: no display to open DOSBox's window on (DISPLAY is not set); the DOS files are in $project/build/dos/" >&2
    exit 1
  fi
  # A settings folder of the build's own, so that the user's DOSBox settings stay as they
  # are; DOSBOX_CYCLES sets the emulated processor's speed (a number, or max).
  mkdir -p "$project/build/dos/dosbox-home"
  exec env HOME="$project/build/dos/dosbox-home" dosbox -c "config -set cpu cycles=${DOSBOX_CYCLES:-max}" \
    -c "mount c \"$project/build/dos\"" -c "c:" -c "$dos_program.com" -c "exit"
fi
if [ "$program" = qemu ] || [ "$program" = bochs ]; then
  exec "$project/scripts/run-$program" "${@:2}"
fi
build_log="$project/build/run-sh-build.log"
mkdir -p "$project/build"
echo "building…" >&2
if ! { cmake -S "$project" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DPC_BUILD_TESTS=OFF -DPC_BUILD_BENCH=OFF &&
  cmake --build "$build" --target intro flag trails; } >"$build_log" 2>&1; then
  cat "$build_log" >&2
  echo "run.sh: the build failed (its output is above and in $build_log)" >&2
  exit 1
fi
exec "$build/$program/$program" "$@"
