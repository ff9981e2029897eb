#!/usr/bin/env bash
# check_install.sh BUILD_DIR FLAG_BINARY VERSION [WEB_DIR]
# cmake --install of the build into a DESTDIR holds exactly installed_files.txt (and
# WEB_DIR's files under share/pc-programs/web/ where the build installs the page), and
# its programs run from a folder outside the source and build trees: --version prints
# the version, and the installed flag's picture of refresh 300 is FLAG_BINARY's (the
# build's), byte for byte.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=$1 built_flag=$2 version=$3 web=${4:-}

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
prefix=/opt/pc-programs
DESTDIR=$work/root cmake --install "$build" --prefix "$prefix" >/dev/null
installed=$work/root$prefix

{
  cat "$here/installed_files.txt"
  [ -z "$web" ] || (cd "$web" && find . -type f -printf 'share/pc-programs/web/%P\n')
} | LC_ALL=C sort >"$work/expected"
(cd "$installed" && find . ! -type d -printf '%P\n' | LC_ALL=C sort) >"$work/found"
if ! diff -u "$work/expected" "$work/found" >&2; then
  echo "the install does not hold the files installed_files.txt names (- expected, + installed)" >&2
  exit 1
fi
while IFS= read -r path; do
  [ -e "$installed/$path" ] || { echo "the installed $path is a link to nothing" >&2; exit 1; }
done <"$work/found"

mkdir "$work/elsewhere"
cd "$work/elsewhere"
for program in intro flag trails; do
  printed=$("$installed/bin/$program" --version)
  [ "$printed" = "$program $version" ] || { echo "installed $program --version printed '$printed', not '$program $version'" >&2; exit 1; }
done
"$installed/bin/flag" --headless --png 300:installed.png
"$built_flag" --headless --png 300:built.png
cmp installed.png built.png || { echo "the installed flag's picture of refresh 300 differs from the build's" >&2; exit 1; }
echo "the install holds $(wc -l <"$work/found") files; its programs run from elsewhere, print $version, and draw the build's picture"
