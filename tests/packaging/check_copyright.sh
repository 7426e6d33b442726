#!/usr/bin/env bash
# debian/copyright, which both packages ship, is a machine-readable (DEP-5)
# file that says what LICENSE says: the same holder and year, and the MIT
# (Expat) text word for word; the changelog's maintainer is that holder.
# Usage: check_copyright.sh SOURCE_DIR
set -euo pipefail
source "$(dirname "$0")/layout.sh"
[ $# -eq 1 ] || fail "usage: check_copyright.sh SOURCE_DIR"
source_dir=$1
copyright=$source_dir/debian/copyright licence=$source_dir/LICENSE

head -n 1 "$copyright" | grep -qx 'Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/' \
    || fail "debian/copyright does not declare the machine-readable format"
holder=$(sed -n 's/^Copyright (c) //p' "$licence")
[ -n "$holder" ] || fail "LICENSE names no holder"
files=$(awk '/^Files: \*$/ { on = 1 } on && /^$/ { exit } on' "$copyright")
grep -qxF "Copyright: $holder" <<<"$files" || fail "Files: * does not name '$holder': $files"
grep -qx 'License: Expat' <<<"$files" || fail "Files: * is not under the Expat (MIT) licence"
# The licence paragraph: continuation lines, "." for an empty one.
text=$(awk '/^License: Expat$/ && !/Files/ { n++ } n == 2 && /^ / { print } n == 2 && /^$/ { exit }' \
    "$copyright" | sed -e 's/^ //' -e 's/^\.$//')
diff -u <(sed -n '5,$p' "$licence") <(printf '%s\n' "$text") \
    || fail "the licence text in debian/copyright differs from LICENSE"
grep -q "^ -- M\. Ardent <[a-z.]*@quillane\.example>  " "$source_dir/debian/changelog" \
    || fail "the changelog is not signed by the holder"
year=$(grep -oE '[0-9]{4}' <<<"$holder")
grep -qE "^ -- .*  [A-Z][a-z]{2}, [0-9]{2} [A-Z][a-z]{2} $year " "$source_dir/debian/changelog" \
    || fail "the changelog's release is not of $year"
echo "debian/copyright matches LICENSE ($holder)"
