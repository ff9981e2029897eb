#!/usr/bin/env bash
# check_manual_page.sh lint PAGE...
#   Fails where groff or mandoc has anything to say about a manual page.
# check_manual_page.sh options PROGRAM PAGE
#   Fails where an option that PROGRAM --help lists has no paragraph of its own in the
#   page's OPTIONS, or where the page has a paragraph for an option --help does not list.
set -euo pipefail

need() {
  command -v "$1" >/dev/null || { echo "$1 is not installed: run scripts/install-deps" >&2; exit 1; }
}

lint() {
  need groff
  need mandoc
  local page said failed=0
  for page in "$@"; do
    said=$(groff -man -ww -z "$page" 2>&1; mandoc -Tlint "$page" 2>&1) || true
    if [ -n "$said" ]; then
      printf '%s\n' "$said" >&2
      failed=1
    fi
  done
  [ $failed -eq 0 ] && echo "no lint in: $*"
  return $failed
}

# The options of a --help text, one a line: each word of an option line that starts
# with a dash, before its value's name ("  -h,--help  Print ..." gives -h and --help).
help_options() {
  awk '/^Options:/ { listing = 1; next } /^$/ { listing = 0 }
       listing && $1 ~ /^-/ { n = split($1, names, ","); for (i = 1; i <= n; i++) print names[i] }' | sort -u
}

# The options with a paragraph in the page's OPTIONS: the tags of its paragraphs, as a
# terminal shows them, each a line 7 columns in with the paragraph's text indented
# further below it ("       -h, --help", "       --png n:file").
page_options() {
  mandoc -Tascii -Owidth=200 "$1" | sed 's/.\x08//g' |
    awk '/^[A-Z]/ { options = ($0 == "OPTIONS"); next }
         options && tag != "" && /^        / {
           gsub(/,/, " ", tag); n = split(tag, words, " ")
           for (i = 1; i <= n; i++) if (words[i] ~ /^-/) print words[i]
         }
         NF { tag = /^       -/ ? $0 : "" }' | sort -u
}

options() {
  need mandoc
  local program=$1 page=$2 listed documented missing extra
  listed=$("$program" --help | help_options)
  [ -n "$listed" ] || { echo "$program --help lists no option" >&2; exit 1; }
  documented=$(page_options "$page")
  missing=$(comm -23 <(printf '%s\n' "$listed") <(printf '%s\n' "$documented"))
  extra=$(comm -13 <(printf '%s\n' "$listed") <(printf '%s\n' "$documented"))
  [ -z "$missing" ] || echo "$page has no paragraph in OPTIONS for what $program --help lists:" $missing >&2
  [ -z "$extra" ] || echo "$page has paragraphs in OPTIONS for what $program --help does not list:" $extra >&2
  [ -z "$missing$extra" ] || exit 1
  echo "$page describes every option of $program:" $listed
}

case "${1:-}" in
  lint) shift; lint "$@" ;;
  options) shift; options "$@" ;;
  *) echo "usage: check_manual_page.sh lint PAGE... | options PROGRAM PAGE" >&2; exit 2 ;;
esac
