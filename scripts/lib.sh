# shellcheck shell=bash
# Shell functions that run.sh, test.sh and the scripts beside this file share, each
# written once: a script's usage from its opening comment, the lock on a build folder, a
# build that says one line, whether a display answers, and ending what a script started
# when the script is stopped. Sourced, not run.

# The opening comment of the script $1 (from its second line to the first that is no
# comment), without the comment marks: the usage its --help prints.
print_usage() {
  sed -n '2,/^[^#]/{/^#/{s/^# \{0,1\}//;p}}' "$1"
}

# Whether any of the words after the first is --help or -h.
asks_for_help() {
  local word
  for word in "$@"; do
    case $word in --help | -h) return 0 ;; esac
  done
  return 1
}

# Refuses, with status 2 and a line headed by $1, a figure of cycles ($2) that is no whole
# number from 1 to 1000000, the range DOSBox and the count take.
check_cycles() {
  local who=$1 cycles=$2
  if ! [[ $cycles =~ ^[1-9][0-9]{0,6}$ ]] || ((cycles > 1000000)); then
    echo "$who: '$cycles' is no figure of cycles (a whole number from 1 to 1000000; see scripts/$who --help)" >&2
    exit 2
  fi
}

# Sets program to the DOS program that the script $1 is given after its name (intro unless
# one is given); --help prints the calling script's usage; anything else, or a second
# word, is refused with status 2.
choose_dos_program() {
  local who=$1
  shift
  if asks_for_help "$@"; then
    print_usage "$0"
    exit 0
  fi
  program=${1:-intro}
  case $program in
    intro | flag | trails) ;;
    *) echo "$who: unknown program '$program'; use intro, flag or trails" >&2; exit 2 ;;
  esac
  if [ $# -gt 1 ]; then
    echo "$who: takes one program (intro, flag or trails); not '$2'" >&2
    exit 2
  fi
}

# Takes the lock of the build folder $2, on descriptor 9, for as long as the script holds
# that descriptor: the builds of run.sh, build-dos and build-web share the folders below
# it, and two at once break each other. A second build waits, saying so in one line
# headed by $1. A script started by one that holds the lock inherits its descriptor,
# which holds it already. Whatever is started after the build closes descriptor 9 first
# (9>&-), so that a long run never holds the others out.
lock_build_folder() {
  local who=$1 folder=$2
  mkdir -p "$folder"
  local lock
  lock=$(cd "$folder" && pwd -P)/.lock
  [ "$(readlink "/proc/$$/fd/9" 2>/dev/null)" = "$lock" ] || exec 9>>"$lock"
  flock -n 9 && return 0
  echo "$who: waiting for another build in $folder to end…" >&2
  flock 9
}

# Runs a build (the command after $1 and $2) with its output kept in the file $2 alone,
# saying only "building…" on stderr; where the build fails, shows what it said and ends
# the script with status 1, naming the file. $1 heads that line.
build_quietly() {
  local who=$1 log=$2
  shift 2
  echo "building…" >&2
  if ! "$@" >"$log" 2>&1; then
    cat "$log" >&2
    echo "$who: the build failed (its output is above and in $log)" >&2
    exit 1
  fi
}

# Why no window can be opened, in words for a line, or nothing where one can. $1 is the
# kind of display the window needs: x11 (DOSBox's and Bochs' libraries know no other),
# or any (an X or a Wayland one). A display that is named but does not answer is caught
# here, before an emulator starts: on one DOSBox draws in the terminal, Bochs stops at a
# prompt nobody sees, and QEMU blames the sound.
display_problem() {
  if [ -n "${DISPLAY:-}" ]; then
    xdpyinfo >/dev/null 2>&1 || echo "the X display $DISPLAY (DISPLAY) does not answer"
  elif [ -n "${WAYLAND_DISPLAY:-}" ] && [ "$1" = any ]; then
    local socket=$WAYLAND_DISPLAY
    [[ "$socket" == /* ]] || socket="${XDG_RUNTIME_DIR:-/nonexistent}/$socket"
    [ -S "$socket" ] || echo "the Wayland display $WAYLAND_DISPLAY (WAYLAND_DISPLAY) does not answer"
  elif [ "$1" = x11 ]; then
    echo "there is no X display (DISPLAY is not set)"
  else
    echo "there is no display (DISPLAY is not set)"
  fi
}

# Ends the child $1, and this script with status 130, when the script is stopped
# (Ctrl+C, SIGTERM, SIGHUP): a signal sent to the script alone would otherwise leave the
# child running with no parent.
end_child_when_stopped() {
  # shellcheck disable=SC2064 # the child's number is fixed now
  trap "kill $1 2>/dev/null; wait $1 2>/dev/null || true; exit 130" INT TERM HUP
}
