#!/usr/bin/env bash
# Installs what is missing, builds, and runs a program (intro unless named first), or
# builds the page and serves it on this machine (web; port 8080 or the next free one),
# its address opening the program named:
#   ./run.sh [intro|flag|trails] [host options...]
#   ./run.sh web [intro|flag|trails] [PORT]
# or builds the DOS files and runs one in DOSBox's window (intro unless named):
#   ./run.sh dos [intro|flag|trails]
# or boots one's floppy image, whose boot loader stands in for DOS, on QEMU's PC or
# Bochs' (in a window; QEMU also headless):
#   ./run.sh qemu [intro|flag|trails]
#   ./run.sh bochs [intro|flag|trails]
# The build happens in the project folder (in the user's cache folder where the project
# folder cannot be written); a program runs in the caller's folder, so relative capture
# paths land where the caller stands. The build of a program says one line on stderr,
# and shows its output only when it fails; a failed build runs nothing.
set -euo pipefail
project=$(cd "$(dirname "$0")" && pwd)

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

# What web takes, checked before anything is built: a program to open and a port, each
# at most once, in either order.
if [ "$program" = web ]; then
  page_program="" port=""
  for arg in "${@:2}"; do
    if [[ -z "$page_program" && "$arg" =~ ^(intro|flag|trails)$ ]]; then
      page_program=$arg
    elif [[ -z "$port" && "$arg" =~ ^[0-9]{1,5}$ ]] && ((10#$arg <= 65535)); then
      port=$((10#$arg))
    else
      echo "run.sh: web takes a program to open (intro, flag or trails) and a port (0 to 65535)," \
        "each at most once; not '$arg'" >&2
      exit 2
    fi
  done
fi

"$project/scripts/install-deps" >&2
if [ "$program" = web ]; then
  cd "$project"
  scripts/build-web
  exec node scripts/serve-web.mjs build/web "${port:-8080}" ${page_program:+"$page_program"}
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
  # are, under the DOS files' own (platform/dos/dosbox.conf: a 4:3 window, the OPL2);
  # DOSBOX_CYCLES sets the emulated processor's speed (a number, or max). Where there is
  # no sound card ALSA prints its reasons on stderr before DOSBox says it runs silent:
  # those lines stay out of the terminal, as the host programs keep them, unless
  # PC_SOUND_MESSAGES=1.
  mkdir -p "$project/build/dos/dosbox-home"
  alsa_lines='^ALSA lib '
  [ "${PC_SOUND_MESSAGES:-}" = 1 ] && alsa_lines='^$.'
  exec env HOME="$project/build/dos/dosbox-home" dosbox -conf "$project/platform/dos/dosbox.conf" \
    -c "config -set cpu cycles=${DOSBOX_CYCLES:-max}" -c "mount c \"$project/build/dos\"" -c "c:" -c "$dos_program.com" \
    -c "exit" 2> >(grep -v "$alsa_lines" >&2)
fi
if [ "$program" = qemu ] || [ "$program" = bochs ]; then
  exec "$project/scripts/run-$program" "${@:2}"
fi
# The project's build folder where it can be written, else one of this project's own in
# the user's cache folder.
build_root="$project/build"
if ! { mkdir -p "$build_root" && [ -w "$build_root" ]; } 2>/dev/null; then
  cache="${XDG_CACHE_HOME:-${HOME:-}/.cache}/pc-programs/$(printf %s "$project" | cksum | cut -d' ' -f1)"
  if ! { mkdir -p "$cache" && [ -w "$cache" ]; } 2>/dev/null; then
    echo "run.sh: nowhere to build: neither $build_root nor $cache can be written (set XDG_CACHE_HOME to a folder you can write)" >&2
    exit 1
  fi
  echo "run.sh: $build_root cannot be written; building in $cache" >&2
  build_root=$cache
fi
build="$build_root/release"
build_log="$build_root/run-sh-build.log"
echo "building…" >&2
if ! { cmake -S "$project" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DPC_BUILD_TESTS=OFF -DPC_BUILD_BENCH=OFF &&
  cmake --build "$build" --target intro flag trails; } >"$build_log" 2>&1; then
  cat "$build_log" >&2
  echo "run.sh: the build failed (its output is above and in $build_log)" >&2
  exit 1
fi
PC_LAUNCHER=$0 exec "$build/$program/$program" "$@"  # so that its messages name ./run.sh PROGRAM
