#!/usr/bin/env bash
# Installs what is missing, builds, and runs a program (intro unless named first), or
# builds the page and serves it on this machine (web; port 8080 or the next free one):
#   ./run.sh [intro|flag|trails] [host options...]
#   ./run.sh web [PORT]
set -euo pipefail
cd "$(dirname "$0")"
scripts/install-deps
if [ "${1:-}" = web ]; then
  scripts/build-web
  exec node scripts/serve-web.mjs build/web "${2:-8080}"
fi
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release -DPC_BUILD_TESTS=OFF -DPC_BUILD_BENCH=OFF >/dev/null
cmake --build build/release --target intro flag trails
program=intro
case "${1:-}" in intro|flag|trails) program=$1; shift ;; esac
exec "build/release/$program/$program" "$@"
