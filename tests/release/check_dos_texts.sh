#!/usr/bin/env bash
# check_dos_texts.sh FOLDER
# The DOS zip's texts (packaging/dos/) as DOS shows them: printable ASCII only, every
# line ended by CR LF, no line wider than the 80-column screen shows whole (79), and
# FILE_ID.DIZ within what the description files it is read into hold (10 lines of at
# most 45 characters).
set -euo pipefail
folder=$1

failed=0
for name in README.TXT FILE_ID.DIZ; do
  file=$folder/$name
  width=79 lines=0
  [ "$name" = FILE_ID.DIZ ] && width=45 lines=10
  if [ ! -s "$file" ]; then
    echo "$name: missing or empty" >&2
    failed=1
    continue
  fi
  # Each fault once, at its first line; a last line with no LF shows as one without CR LF.
  LC_ALL=C awk -v name="$name" -v width="$width" -v lines="$lines" '
    function fault(what) { if (!(what in seen)) { seen[what]; printf "%s: line %d %s\n", name, NR, what > "/dev/stderr"; bad = 1 } }
    { if (!sub(/\r$/, "")) fault("does not end in CR LF") }
    /[^ -~]/ { fault("holds a byte that is not printable ASCII (a lone CR, a tab, UTF-8)") }
    length($0) > width { fault("is wider than " width " characters") }
    lines && NR == lines + 1 { fault("is past the " lines " lines it may have") }
    END { exit bad }' "$file" || failed=1
  [ "$(tail -c 1 "$file" | od -An -tx1 | tr -d ' ')" = 0a ] || { echo "$name: the last line does not end in CR LF" >&2; failed=1; }
done
[ $failed -eq 0 ] && echo "README.TXT and FILE_ID.DIZ: printable ASCII, CR LF, within their widths"
exit $failed
