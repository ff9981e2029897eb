#!/usr/bin/env bash
# check_release.sh SOURCE_DIR DOS_DIR VERSION WORK_DIR INTRO FLAG TRAILS
# scripts/release in a copy of the tree under WORK_DIR: build/dist/ holds exactly the
# five files; each archive lists exactly what it should (the installed tree,
# installed_files.txt, with the page's files); the DOS zip's programs and images are
# DOS_DIR's (the build's) bytes and its texts packaging/dos/'s; the package shows its
# programs, manual pages, Depends and Recommends, takes no file an installed package
# holds, its extracted programs print VERSION and write the run logs of INTRO, FLAG and
# TRAILS (the build's), and lintian finds no error or warning. Then scripts/release in a
# second copy at another path writes the same bytes. Nothing is installed on the system.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
source=$1 dos=$2 version=$3 work=$4
declare -A built=([intro]=$5 [flag]=$6 [trails]=$7)

fail() { echo "$*" >&2; exit 1; }
# Fails with a diff where the two sorted lists differ.
same_list() {
  local what=$1 expected=$2 found=$3
  diff -u <(LC_ALL=C sort <<<"$expected") <(LC_ALL=C sort <<<"$found") >&2 ||
    fail "$what does not list what it should (- expected, + found)"
}

"$source/scripts/release" --help | grep -q "pc-programs_VERSION_amd64.deb" || fail "scripts/release --help names no package"
status=0
"$source/scripts/release" --no-such-option 2>/dev/null || status=$?
[ $status -eq 2 ] || fail "scripts/release took an unknown option (status $status, not 2)"

# A copy of the tree as it stands: its tracked and new files, none that git ignores; the
# page's adplug source comes from the source tree's build where scripts/build-web
# fetched it, so that no copy fetches it again.
copy_tree() {
  mkdir -p "$1"
  (cd "$source" && git ls-files -z -co --exclude-standard |
    while IFS= read -r -d '' file; do [ -e "$file" ] && printf '%s\0' "$file"; done |
    tar --null -T - -cf -) | tar -xf - -C "$1"
  if [ -d "$source/build/web-work/adplug" ]; then
    mkdir -p "$1/build/web-work"
    cp -r "$source/build/web-work/adplug" "$1/build/web-work/"
  fi
}
release_in() {
  (cd "$1" && scripts/release >"$work/$(basename "$1").log" 2>&1) ||
    { tail -n 40 "$work/$(basename "$1").log" >&2; fail "scripts/release failed in $1 (its output: $work/$(basename "$1").log)"; }
}

# Both copies are of this commit, dated by it.
SOURCE_DATE_EPOCH=$(git -C "$source" log -1 --format=%ct)
export SOURCE_DATE_EPOCH
rm -rf "$work"
mkdir -p "$work"
first=$work/a/pc-programs
copy_tree "$first"
release_in "$first"
dist=$first/build/dist
name=pc-programs-$version
deb=pc-programs_${version}_amd64.deb
tree=$name-linux-x86_64
files="$deb $tree.tar.gz $name-dos.zip $name-web.tar.gz SHA256SUMS"
same_list "build/dist/" "$(tr ' ' '\n' <<<"$files")" "$(ls "$dist")"
(cd "$dist" && sha256sum --quiet -c SHA256SUMS) || fail "SHA256SUMS does not match the files"

page=$(cd "$first/build/web" && find . -type f -printf '%P\n')
installed=$(cat "$here/installed_files.txt"; sed 's|^|share/pc-programs/web/|' <<<"$page")
members() { tar -tzf "$1" | grep -v '/$'; }
same_list "$tree.tar.gz" "$(sed "s|^|$tree/|" <<<"$installed")" "$(members "$dist/$tree.tar.gz")"
same_list "$name-web.tar.gz" "$(sed "s|^|$name-web/|" <<<"$page")" "$(members "$dist/$name-web.tar.gz")"
for archive in "$tree" "$name-web"; do
  outside=$(tar -tzf "$dist/$archive.tar.gz" | grep -v "^$archive/" || true)
  [ -z "$outside" ] || fail "$archive.tar.gz holds members outside its folder $archive/: $outside"
done

zip=$dist/$name-dos.zip
dos_names=$(for program in INTRO FLAG TRAILS; do echo "$program.COM"; echo "$program.IMG"; done)
same_list "$name-dos.zip" "$(printf '%s\nREADME.TXT\nFILE_ID.DIZ' "$dos_names")" "$(unzip -Z1 "$zip")"
for member in $dos_names; do
  cmp <(unzip -p "$zip" "$member") "$dos/${member,,}" || fail "$member in the zip is not the build's ${member,,}"
done
for member in README.TXT FILE_ID.DIZ; do
  cmp <(unzip -p "$zip" "$member") "$source/packaging/dos/$member" || fail "$member in the zip is not packaging/dos/$member"
done

info=$(dpkg-deb --info "$dist/$deb")
for field in "Package: pc-programs" "Version: $version" "Architecture: amd64" "Recommends: ffmpeg"; do
  grep -qx " $field" <<<"$info" || fail "the package's control has no '$field': $info"
done
# The libraries the binaries link, as dpkg-shlibdeps names their packages.
for library in libc6 libstdc++6 libsdl2-2.0-0 libpng16-16 libdeflate0 "libadplug-[0-9.-]*"; do
  grep -q "^ Depends: .*\b$library\b" <<<"$info" || fail "the package's Depends names no $library: $info"
done
grep -q '^ Description: .\{10,\}' <<<"$info" && [ "$(grep -c '^  ' <<<"$info")" -ge 5 ] ||
  fail "the package's Description has no summary or long text: $info"
# Its files and links, a link's line ending in "NAME -> TARGET".
contents=$(dpkg-deb --contents "$dist/$deb" | awk '$NF !~ /\/$/ { print $(NF - 1) == "->" ? $(NF - 2) : $NF }')
# The manual pages compressed, intro's with the section suffix 1pc (Debian's manpages
# has an intro(1)).
packaged=$(sed -e 's|^share/man/man1/intro\.1$|&pc|' -e 's|^share/man/man1/.*|&.gz|' -e 's|^|./usr/|' <<<"$installed"
           printf './usr/share/doc/pc-programs/%s\n' copyright changelog.gz)
same_list "$deb" "$packaged" "$contents"
# dpkg refuses a file that an installed package holds (manpages holds intro.1.gz).
taken=$(dpkg-query -S $(sed 's|^\.||' <<<"$contents") 2>/dev/null | grep -v '^pc-programs: ' || true)
[ -z "$taken" ] || fail "the package holds files that installed packages hold already: $taken"
dpkg-deb -x "$dist/$deb" "$work/extracted"
broken=$(find "$work/extracted" -xtype l)
[ -z "$broken" ] || fail "the package's links lead nowhere: $broken"
# The packaged programs, built with the release's flags, run as the build's do.
for program in intro flag trails; do
  printed=$(cd "$work" && "extracted/usr/bin/$program" --version)
  [ "$printed" = "$program $version" ] || fail "the package's $program --version printed '$printed', not '$program $version'"
  (cd "$work" && "extracted/usr/bin/$program" --headless --log packaged.jsonl && "${built[$program]}" --headless --log built.jsonl)
  cmp "$work/packaged.jsonl" "$work/built.jsonl" || fail "the package's $program writes another run log than the build's"
done
lintian --fail-on error,warning "$dist/$deb" || fail "lintian found an error or a warning in $deb (above)"

second=$work/b/another-folder
copy_tree "$second"
release_in "$second"
for file in $files; do
  cmp "$dist/$file" "$second/build/dist/$file" ||
    fail "$file differs between releases in $first and $second (diffoscope shows where)"
done
rm -rf "$work/a" "$work/b" "$work/extracted" "$work"/*.jsonl
echo "scripts/release: the five files, as listed, lintian clean, the same bytes from $first and $second"
