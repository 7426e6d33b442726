#!/usr/bin/env bash
# Compiles the generated Windows resource script with the MinGW resource
# compiler, reads the compiled resources back and checks the icon and the
# version record that Explorer shows in the file's properties.
# Usage: check_windows_resources.sh RC_FILE VERSION
set -euo pipefail
source "$(dirname "$0")/layout.sh"
[ $# -eq 2 ] || fail "usage: check_windows_resources.sh RC_FILE VERSION"
rc=$1 version=$2
windres=x86_64-w64-mingw32-windres
need "$windres" cpp

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# The script needs no Windows headers, so the host preprocessor serves.
"$windres" --preprocessor=cpp -i "$rc" -o "$work/quillane.res" -O res
"$windres" --preprocessor=cpp -i "$rc" -o "$work/quillane.o" -O coff
"$windres" -i "$work/quillane.res" -O rc >"$work/decompiled.rc"

# "1.00" is major 1, minor 0: the binary version is 1.0.0.0, never read from
# the digits as octal or as a hundred.
IFS=. read -r major minor patch tweak <<<"$version"
numbers="$((10#$major)), $((10#${minor:-0})), $((10#${patch:-0})), $((10#${tweak:-0}))"
for key in FILEVERSION PRODUCTVERSION; do
    grep -qxF " $key $numbers" "$work/decompiled.rc" \
        || fail "$key is not $numbers: $(grep "$key" "$work/decompiled.rc" || echo absent)"
done
for pair in FileVersion="$version" ProductVersion="$version" ProductName=quillane \
    InternalName=quillane OriginalFilename=quillane.exe CompanyName="Quillane Audio Works"; do
    key=${pair%%=*} value=${pair#*=}
    grep -qF "VALUE \"$key\", \"$value\"" "$work/decompiled.rc" \
        || fail "$key is not \"$value\": $(grep "\"$key\"" "$work/decompiled.rc" || echo absent)"
done
grep -qF 'VALUE "Translation", 0x409, 1200' "$work/decompiled.rc" || fail "no translation entry"

# One icon group holding the sizes the Windows shell picks from.
grep -q 'RT_GROUP_ICON' "$work/decompiled.rc" || fail "no icon in the resources"
grep -qF 'Has 5 elements.' "$work/decompiled.rc" || fail "the icon does not hold five images"
for side in '\020' '\030' '\040' '\060' '\000'; do # 16, 24, 32, 48 and 256 (stored as 0)
    grep -qF "\"$side$side\\000\\000\", 1, 32," "$work/decompiled.rc" \
        || fail "the icon lacks the 32-bit image of side $side (octal, 0 = 256)"
done
echo "resources compiled: version $numbers, strings and a 5-image icon as expected"
