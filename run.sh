#!/usr/bin/env bash
# Installs what is missing, builds, and runs a program (intro unless named first):
#   ./run.sh [intro|flag|trails] [host options...]
set -euo pipefail
cd "$(dirname "$0")"
scripts/install-deps
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release -DPC_BUILD_TESTS=OFF -DPC_BUILD_BENCH=OFF >/dev/null
cmake --build build/release --target intro flag trails
program=intro
case "${1:-}" in intro|flag|trails) program=$1; shift ;; esac
exec "build/release/$program/$program" "$@"
