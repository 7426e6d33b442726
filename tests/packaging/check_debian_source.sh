#!/usr/bin/env bash
# Builds the Debian source package and, with dpkg-buildpackage, the binary
# package from debian/, from a clean copy of the source tree in a temporary
# folder (nothing lands beside the tree), then holds them to lintian
# --pedantic, hardening-check and the expected layout: both programs, the
# design windows' library in the private folder the program loads it from,
# the manual pages, copyright and changelog.
# Usage: check_debian_source.sh SOURCE_DIR [JOBS]
set -euo pipefail
source "$(dirname "$0")/layout.sh"
[ $# -ge 1 ] && [ $# -le 2 ] || fail "usage: check_debian_source.sh SOURCE_DIR [JOBS]"
source_dir=$(cd "$1" && pwd) jobs=${2:-$(nproc)}
need dpkg-buildpackage dpkg-parsechangelog dh lintian hardening-check dpkg-deb

version=$(dpkg-parsechangelog -l "$source_dir/debian/changelog" -S Version)
arch=$(dpkg --print-architecture)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
tree=$work/quillane-$version
mkdir "$tree"
# The files a checkout holds, committed or not, but no build folder or other
# ignored file; outside git, everything but the build folders.
if git -C "$source_dir" rev-parse --is-inside-work-tree >/dev/null 2>&1; then
    (cd "$source_dir" && git ls-files -z --cached --others --exclude-standard |
        while IFS= read -r -d '' f; do [ -e "$f" ] && printf '%s\0' "$f"; done |
        tar --null -T - -cf -) | tar -xf - -C "$tree"
else
    (cd "$source_dir" && tar --exclude='./build*' --exclude=./out -cf - .) | tar -xf - -C "$tree"
fi

# The source package too, before the build fills the tree, so that lintian
# also checks debian/ itself: control, copyright, rules, changelog.
(cd "$work" && dpkg-source -b "quillane-$version") >"$work/source.log" 2>&1 \
    || { cat "$work/source.log" >&2; fail "dpkg-source could not build the source package"; }
dsc=$work/quillane_$version.dsc
[ -f "$dsc" ] || fail "no quillane_$version.dsc"

start=$(date +%s)
(cd "$tree" && DEB_BUILD_OPTIONS="nocheck parallel=$jobs" dpkg-buildpackage -us -uc -b) \
    >"$work/build.log" 2>&1 || { tail -n 60 "$work/build.log" >&2; fail "dpkg-buildpackage failed"; }
echo "dpkg-buildpackage: $(($(date +%s) - start)) s"
deb=$work/quillane_${version}_$arch.deb changes=$work/quillane_${version}_$arch.changes
[ -f "$deb" ] || fail "no quillane_${version}_$arch.deb; built: $(cd "$work" && ls)"

# Every tag, any severity, pedantic and experimental included; overrides shown.
lintian --pedantic --display-experimental --display-info --show-overrides --no-tag-display-limit \
    "$dsc" "$changes" >"$work/lintian.log" 2>&1 || { cat "$work/lintian.log" >&2; fail "lintian failed"; }
grep -E '^[EWIPXON]: ' "$work/lintian.log" | sed 's/^/lintian: /' || true
# Each tag as "TAG PACKAGE[ source] DETAIL", so that a second spelling error
# is not hidden behind the listed one; the file the detail names in brackets
# is left out, since machine code moves between files as the code changes.
got=$(sed -nE 's/^[EWIPXON]: ([^ :]+( source)?): ([^ ]+) ?(.*)$/\3 \1 \4/p' "$work/lintian.log" |
    sed -E 's/ \[[^]]*\]$//; s/ *$//' | sort -u)
expected=$(grep -vE '^(#|$)' "$(dirname "$0")/lintian-expected.txt" | sort -u)
new=$(comm -23 <(printf '%s\n' "$got" | sed '/^$/d') <(printf '%s\n' "$expected"))
gone=$(comm -13 <(printf '%s\n' "$got" | sed '/^$/d') <(printf '%s\n' "$expected"))
[ -z "$new" ] || fail "lintian tags not in lintian-expected.txt: $(echo $new)"
# Not a fault, since the one listed tag comes and goes with code generation,
# but worth pruning from the list.
[ -z "$gone" ] || echo "note: listed in lintian-expected.txt but not reported: $(echo $gone)"

root=$work/root
dpkg-deb -x "$deb" "$root"
multiarch=$(dpkg-architecture -qDEB_HOST_MULTIARCH)
library=$root/usr/lib/$multiarch/quillane/libquillane_designwindows.so
for file in usr/bin/quillane usr/bin/quillane-calc "usr/lib/$multiarch/quillane/libquillane_designwindows.so" \
    usr/share/man/man1/quillane.1.gz usr/share/man/man1/quillane-calc.1.gz \
    usr/share/doc/quillane/copyright usr/share/doc/quillane/changelog.gz \
    usr/share/metainfo/example.quillane.quillane.metainfo.xml; do
    [ -f "$root/$file" ] || fail "the package lacks $file"
done
# The program looks for the library at this path relative to itself.
strings -e l "$root/usr/bin/quillane" | grep -qxF "../lib/$multiarch/quillane" \
    || fail "usr/bin/quillane does not look in ../lib/$multiarch/quillane"
quillane_check_hardening "$root/usr/bin/quillane" "$root/usr/bin/quillane-calc" "$library"
hardening-check --nocfprotection "$root/usr/bin/quillane" "$root/usr/bin/quillane-calc" "$library" | sed 's/^/hardening-check: /' || true

# The packaged programs run, and are of the changelog's version.
for program in quillane quillane-calc; do
    said=$(env -u DISPLAY -u WAYLAND_DISPLAY "$root/usr/bin/$program" --version) \
        || fail "the packaged $program does not run"
    [ "$said" = "$program $version" ] || fail "the packaged $program says '$said', not '$program $version'"
done

depends=$(dpkg-deb -f "$deb" Depends)
for pkg in fonts-liberation2 qt6-qpa-plugins libqt6widgets6 libqt6svg6 libc6; do
    grep -qE "(^|, )$pkg( |,|$)" <<<"$depends" || fail "Depends lacks $pkg: $depends"
done
echo "$(basename "$deb"): $(stat -c %s "$deb") bytes, Depends: $depends"
