#!/usr/bin/env bash
# Builds the .deb with the project's CPack configuration, in a directory of its
# own, and checks its control fields and its contents.
# Usage: check_deb.sh BUILD_DIR APP_ID VERSION
set -euo pipefail
source "$(dirname "$0")/layout.sh"
[ $# -eq 3 ] || fail "usage: check_deb.sh BUILD_DIR APP_ID VERSION"
build=$1 id=$2 version=$3
need cpack dpkg-deb dpkg-shlibdeps dpkg file

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cpack --config "$build/CPackConfig.cmake" -G DEB -B "$work" >"$work/cpack.log" 2>&1 \
    || { cat "$work/cpack.log" >&2; fail "cpack could not build the .deb"; }
arch=$(dpkg --print-architecture)
deb=$work/quillane_${version}_$arch.deb
[ -f "$deb" ] || fail "no quillane_${version}_$arch.deb; cpack made: $(cd "$work" && ls ./*.deb 2>/dev/null)"

field() { dpkg-deb -f "$deb" "$1"; }
expect_field() {
    [ "$(field "$1")" = "$2" ] || fail "$1 is '$(field "$1")', not '$2'"
}
expect_field Package quillane
expect_field Version "$version"
expect_field Architecture "$arch"
expect_field Section electronics
expect_field Maintainer "Quillane Audio Works <packages@quillane.example>"
expect_field Homepage "https://www.quillane.example/"

# Depends: what dpkg-shlibdeps found in the binary, with versions, plus the
# fonts and the Qt platform plugins that nothing links against.
depends=$(field Depends)
for pkg in libc6 'libstdc\+\+6' libqt6core6 libqt6gui6 libqt6widgets6; do
    grep -qE "(^|, )$pkg \(>= [^)]+\)" <<<"$depends" || fail "Depends lacks a versioned $pkg: $depends"
done
for pkg in fonts-liberation2 qt6-qpa-plugins; do
    grep -qE "(^|, )$pkg(,|$)" <<<"$depends" || fail "Depends lacks $pkg: $depends"
done

# A synopsis line and a long description of its own below it.
description=$(field Description)
synopsis=$(head -n 1 <<<"$description")
[ "$synopsis" = "Multiple-feedback bandpass filter calculator" ] \
    || fail "the synopsis is '$synopsis'"
[ "$(tail -n +2 <<<"$description" | wc -w)" -ge 20 ] || fail "the long description is missing"
long_line=$(awk 'length > 80' <<<"$description")
[ -z "$long_line" ] || fail "description lines over 80 columns: $long_line"
[ "$(field Installed-Size)" -gt 0 ] || fail "Installed-Size is missing"

diff -u <(quillane_expected_files "$id" "$build" | sed 's|^|usr/|') \
    <(dpkg-deb --fsys-tarfile "$deb" | tar -t | grep -v '/$' | sed 's|^\./||' | LC_ALL=C sort) \
    || fail "the package's files differ from the expected ones (- expected, + packaged)"
owners=$(dpkg-deb --fsys-tarfile "$deb" | tar -tv | awk '{print $2}' | sort -u)
[ "$owners" = root/root ] || fail "files are owned by $owners, not root/root"
mode=$(dpkg-deb --fsys-tarfile "$deb" | tar -tv ./usr/bin/quillane | awk '{print $1}')
[ "$mode" = -rwxr-xr-x ] || fail "usr/bin/quillane has mode $mode"

dpkg-deb -x "$deb" "$work/root"
file -b "$work/root/usr/bin/quillane" | grep -q ', stripped' || fail "the packaged binary is not stripped"
if quillane_build_hardened "$build"; then
    quillane_check_hardening "$work/root/usr/bin/quillane" "$work/root/usr/bin/quillane-calc" \
        "$work/root/usr/$(quillane_expected_files "$id" "$build" | grep '/quillane/lib')"
fi
echo "$(basename "$deb"): $(stat -c %s "$deb") bytes, Depends: $depends"
