#!/usr/bin/env bash
# `cmake --install` into an empty prefix puts exactly the program's files in
# place, and the installed pieces find each other: the menu entry runs the
# installed binary and names icons that are there, at the sizes they claim.
# Usage: check_install.sh BUILD_DIR APP_ID
set -euo pipefail
source "$(dirname "$0")/layout.sh"
[ $# -eq 2 ] || fail "usage: check_install.sh BUILD_DIR APP_ID"
build=$1 id=$2
need cmake file readelf strings

prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT
cmake --install "$build" --prefix "$prefix" >/dev/null

diff -u <(quillane_expected_files "$id" "$build") <(cd "$prefix" && find . ! -type d | sed 's|^\./||' | LC_ALL=C sort) \
    || fail "the installed files differ from the expected ones (- expected, + installed)"

binary=$prefix/bin/quillane
[ -x "$binary" ] || fail "bin/quillane is not executable"
file -b "$binary" | grep -q '^ELF .* executable' || fail "bin/quillane is not an ELF executable"
# A run path into the build tree would load stale libraries or none at all.
if readelf -d "$binary" | grep -qE '\((RPATH|RUNPATH)\)'; then
    fail "bin/quillane keeps a run path: $(readelf -d "$binary" | grep -E 'R(UN)?PATH')"
fi
library=$prefix/$(quillane_expected_files "$id" "$build" | grep '/quillane/lib')
if readelf -d "$library" | grep -qE '\((RPATH|RUNPATH)\)'; then
    fail "the design windows' library keeps a run path"
fi
# The id the program announces is what ties its windows to the menu entry; Qt
# keeps string literals as UTF-16.
strings -e l "$binary" | grep -qxF "$id" || fail "bin/quillane does not carry its desktop file name $id"

desktop=$prefix/share/applications/$id.desktop
[ -x "$prefix/bin/$(desktop_value "$desktop" Exec)" ] || fail "Exec= names no installed program"
[ "$(desktop_value "$desktop" Icon)" = "$id" ] || fail "Icon= is not $id"

for png in "$prefix"/share/icons/hicolor/*/apps/"$id".png; do
    size=$(basename "$(dirname "$(dirname "$png")")")
    want="PNG image data, ${size/x/ x }, 8-bit/color RGBA"
    file -b "$png" | grep -qF "$want" || fail "$size icon is $(file -b "$png"), not $want"
done

cmp -s "$prefix/share/doc/quillane/copyright" "$(dirname "$0")/../../debian/copyright" \
    || fail "share/doc/quillane/copyright is not the machine-readable copyright file"

if quillane_build_hardened "$build"; then
    quillane_check_hardening "$binary" "$prefix/bin/quillane-calc" "$library"
fi
echo "installed $(quillane_expected_files "$id" "$build" | wc -l) files as expected"
