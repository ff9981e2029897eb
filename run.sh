#!/usr/bin/env bash
# Installs what is missing, builds, and runs a program on the emulated PC, the page, or
# the DOS files on DOSBox, QEMU or Bochs: ./run.sh --help says how. The build happens in
# the project folder (in the user's cache folder where the project folder cannot be
# written), one at a time (build/.lock); a program runs in the caller's folder, so
# relative capture paths land where the caller stands. A build says one line on stderr
# and shows its output only when it fails; a failed build runs nothing.
set -euo pipefail
project=$(dirname "$(readlink -f "${BASH_SOURCE[0]}")")
source "$project/scripts/lib.sh"

programs=(intro flag trails)

choices=$(IFS='|'; echo "${programs[*]}")           # intro|flag|trails
listed="$(printf '%s, ' "${programs[@]:0:${#programs[@]}-1}")"
listed="${listed%, } or ${programs[-1]}"               # intro, flag or trails
usage() {
  cat <<USAGE
Usage: ./run.sh [$choices] [OPTION...]   a program on the emulated PC (intro unless named)
       ./run.sh web [$choices] [PORT]    the page, served on this machine
       ./run.sh dos [$choices]           the DOS file in DOSBox's window
       ./run.sh qemu [$choices]          its boot floppy on QEMU's PC (headless where there is no display)
       ./run.sh bochs [$choices]         its boot floppy on Bochs' PC, in its window

Each installs what is missing (apt-get, through sudo unless run as root), builds what it
runs, saying one line (the build's output only where it fails; it is kept in
build/run-sh-build.log, build/web-build.log or build/dos-build.log), and runs it.

OPTION: the program's own options, e.g. ./run.sh flag --headless --log run.jsonl. Each
program lists them: $(printf './run.sh %s --help, ' "${programs[@]}" | sed 's/, $/./')
PORT: the page's port, 8080 unless given (the next free one where it is busy); the address
it prints opens the program named.

The environment:
  CMAKE_BUILD_PARALLEL_LEVEL  how many build jobs at once (every core unless set)
  DOSBOX_CYCLES               DOSBox's processor speed: a number, or max (the default)
  BOCHS_IPS                   Bochs' processor speed, in instructions a second
  PC_SOUND_MESSAGES=1         the sound library's own messages where there is no sound card

The scripts behind it take --help too: scripts/build-dos, scripts/build-web,
scripts/run-dosbox, scripts/run-qemu, scripts/run-bochs.
USAGE
}

is_program() {
  local name
  for name in "${programs[@]}"; do
    [ "$1" = "$name" ] && return 0
  done
  return 1
}

case "${1:-}" in
  --help | -h) usage; exit 0 ;;
  web | dos | qemu | bochs)
    command=$1
    shift
    if asks_for_help "$@"; then usage; exit 0; fi
    ;;
  "" | -*) command=intro ;;
  *)
    if ! is_program "$1"; then
      echo "run.sh: there is no program '$1': name $listed (or none for intro), then its options;" \
        "or web for the page, dos for the DOS files, or qemu or bochs for them on QEMU's or Bochs' PC (see ./run.sh --help)" >&2
      exit 2
    fi
    command=$1
    shift
    ;;
esac

# What web, dos, qemu and bochs take, checked before anything is built: a program (web:
# to open; the others: to run), and for web a port, each at most once, in either order.
chosen="" port=""
if ! is_program "$command"; then
  for arg in "$@"; do
    if [ -z "$chosen" ] && is_program "$arg"; then
      chosen=$arg
    elif [ "$command" = web ] && [[ -z "$port" && "$arg" =~ ^[0-9]{1,5}$ ]] && ((10#$arg <= 65535)); then
      port=$((10#$arg))
    elif [ "$command" = web ]; then
      echo "run.sh: web takes a program to open ($listed) and a port (0 to 65535), each at most once; not '$arg'" >&2
      exit 2
    else
      echo "run.sh: $command takes one program to run ($listed), or none for intro; not '$arg'" >&2
      exit 2
    fi
  done
fi

"$project/scripts/install-deps" >&2
case $command in
  web)
    cd "$project"
    lock_build_folder run.sh "$project/build"
    build_quietly run.sh build/web-build.log scripts/build-web
    exec node scripts/serve-web.mjs build/web "${port:-8080}" ${chosen:+"$chosen"} 9>&-
    ;;
  dos) exec "$project/scripts/run-dosbox" "$@" ;;
  qemu | bochs) exec "$project/scripts/run-$command" "$@" ;;
esac

# The project's build folder where it can be written, else one of this project's own in
# the user's cache folder (XDG_CACHE_HOME, or ~/.cache; a relative path counts as none).
build_root="$project/build"
if ! { mkdir -p "$build_root" && [ -w "$build_root" ]; } 2>/dev/null; then
  cache_home=""
  if [[ "${XDG_CACHE_HOME:-}" == /* ]]; then
    cache_home=$XDG_CACHE_HOME
  elif [[ "${HOME:-}" == /* ]]; then
    cache_home=$HOME/.cache
  fi
  if [ -z "$cache_home" ]; then
    echo "run.sh: nowhere to build: $build_root cannot be written, and neither XDG_CACHE_HOME nor HOME names a" \
      "cache folder (set XDG_CACHE_HOME to a folder you can write)" >&2
    exit 1
  fi
  cache="$cache_home/pc-programs/$(printf %s "$project" | cksum | cut -d' ' -f1)"
  if ! { mkdir -p "$cache" && [ -w "$cache" ]; } 2>/dev/null; then
    echo "run.sh: nowhere to build: neither $build_root nor $cache can be written (set XDG_CACHE_HOME to a folder you can write)" >&2
    exit 1
  fi
  echo "run.sh: $build_root cannot be written; building in $cache" >&2
  build_root=$cache
fi
build="$build_root/release"

build_programs() {
  cmake -S "$project" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DPC_BUILD_TESTS=OFF -DPC_BUILD_BENCH=OFF &&
    cmake --build "$build" --target "${programs[@]}"
}
lock_build_folder run.sh "$build_root"
build_quietly run.sh "$build_root/run-sh-build.log" build_programs

# The program starts from a copy of what was built, renamed into place under the lock: a
# later build relinks the build's own file, never one that a run is starting or running,
# and the lock is let go as the program starts, so that a long run holds no one out.
started="$build_root/started/$command"
mkdir -p "$build_root/started"
cp "$build/$command/$command" "$started.new"
mv -f "$started.new" "$started"
PC_LAUNCHER=$0 exec "$started" "$@" 9>&-  # so that its messages name ./run.sh PROGRAM
