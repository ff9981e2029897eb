#!/usr/bin/env bash
# check_program_reset.sh LOGIC_LIBRARY RESET_HEADER NAMESPACE
# Fails, naming the unit, when the program's logic library holds a writable object
# (.data or .bss) of NAMESPACE that its reset header does not assign a fresh value, so
# that a unit added later cannot be left out of the tests' one-statement reset.
set -euo pipefail
library=$1 header=$2 namespace=$3

units=$(objdump -t -C "$library" |
  awk -v prefix="$namespace::" '$3 == "O" && $4 ~ /^\.(data|bss)/ && $4 !~ /^\.data\.rel\.ro/ {
    name = $0; sub(/^.*\t[0-9a-f]+ /, "", name)
    if (index(name, prefix) == 1) print substr(name, length(prefix) + 1) }' | sort -u)
[ -n "$units" ] || { echo "no writable units of $namespace found in $library" >&2; exit 1; }

missing=0
while IFS= read -r unit; do
  if ! grep -Fq "    $unit = {};" "$header"; then
    echo "$namespace::$unit has state that $header does not reset: add '$unit = {};' there" >&2
    missing=1
  fi
done <<<"$units"
[ $missing -eq 0 ] && echo "$namespace: every unit is reset:" $units
exit $missing
