#!/usr/bin/env bash
# The generated desktop entry and AppStream file pass the freedesktop.org
# validators without a single warning, agree with each other, and carry what a
# software centre shows.
# Usage: check_metadata.sh DESKTOP_FILE METAINFO_FILE VERSION SCREENSHOT_DIR
set -euo pipefail
source "$(dirname "$0")/layout.sh"
[ $# -eq 4 ] || fail "usage: check_metadata.sh DESKTOP_FILE METAINFO_FILE VERSION SCREENSHOT_DIR"
desktop=$1 metainfo=$2 version=$3 screenshots=$4
need desktop-file-validate appstreamcli file dpkg

# desktop-file-validate exits 0 on warnings and hints; any output is a fault.
report=$(desktop-file-validate "$desktop" 2>&1) || fail "desktop-file-validate: $report"
[ -z "$report" ] || fail "desktop-file-validate: $report"

# Errors and warnings fail appstreamcli; of its pedantic notes only those
# allowed below may remain: our example domain is not a known top-level domain,
# and the validator of Debian 12 (AppStream 0.16) predates the <developer> tag
# that AppStream 1.0 puts in place of developer_name.
report=$(appstreamcli validate --pedantic --no-net --no-color "$metainfo" 2>&1) \
    || fail "appstreamcli validate: $report"
allowed='cid-maybe-not-rdns'
as_version=$(appstreamcli --version | sed -n 's/^AppStream version: //p')
dpkg --compare-versions "$as_version" lt 1.0 && allowed+='|unknown-tag developer$'
unexpected=$(grep -E '^[EWIP]:' <<<"$report" | grep -vE ": ($allowed)" || true)
[ -z "$unexpected" ] || fail "appstreamcli validate: $unexpected"

# What a software centre shows: the developer by id, both programs, the links,
# the release notes, the input and display needs and the screenshots.
has() { grep -qE "$1" "$metainfo" || fail "the AppStream file lacks $2"; }
! grep -q '<developer_name>' "$metainfo" || fail "the AppStream file still uses developer_name"
tr -d '\n' <"$metainfo" | grep -qE '<developer id="[a-z0-9]+(\.[a-z0-9]+)+">\s*<name>[^<]+</name>' \
    || fail "the AppStream file names no <developer id> with a <name>"
for binary in quillane quillane-calc; do
    has "<binary>$binary</binary>" "<provides> $binary"
done
for type in homepage bugtracker help; do
    has "<url type=\"$type\">https://www\.quillane\.example/" "a $type URL on the project's site"
done
has '<control>keyboard</control>' 'keyboard support'
has '<control>pointing</control>' 'pointer support'
has '<display_length compare="ge">[0-9]+</display_length>' 'a minimum display length'
tr -d '\n' <"$metainfo" | grep -qE "<release version=\"$version\"[^>]*>\s*<description>\s*<p>" \
    || fail "the release $version has no description"
# Every screenshot is one of the committed PNGs, at the project's address, with
# the size it really has; the main window is the default one.
images=$(sed -nE 's|.*<image type="source" width="([0-9]+)" height="([0-9]+)">https://www\.quillane\.example/screenshots/([a-z-]+\.png)</image>.*|\3 \1 \2|p' "$metainfo")
[ "$(grep -c '<image' "$metainfo")" = "$(wc -l <<<"$images")" ] \
    || fail "a screenshot is not a PNG under https://www.quillane.example/screenshots/ with its size"
while read -r png width height; do
    file=$screenshots/$png
    [ -f "$file" ] || fail "screenshot $png is not in the repository"
    file -b "$file" | grep -qF "PNG image data, $width x $height," \
        || fail "$png is $(file -b "$file"), not $width x $height"
done <<<"$images"
for png in main-window preferred-values octaves; do
    grep -q "^$png.png " <<<"$images" || fail "no screenshot of $png"
done
tr -d '\n' <"$metainfo" | grep -qE '<screenshot type="default">\s*<caption>[^<]+</caption>\s*<image[^>]*>[^<]*/main-window\.png<' \
    || fail "the main window is not the default screenshot"

id=$(basename "$desktop" .desktop)
grep -q "<id>$id</id>" "$metainfo" || fail "the AppStream id is not $id"
grep -q "<launchable type=\"desktop-id\">$id.desktop</launchable>" "$metainfo" \
    || fail "the AppStream file does not launch $id.desktop"
grep -q "<release version=\"$version\" date=\"[0-9]\{4\}-[0-9]\{2\}-[0-9]\{2\}\">" "$metainfo" \
    || fail "the AppStream file names no release $version with a date"
[ "$(desktop_value "$desktop" Icon)" = "$id" ] || fail "the desktop entry's Icon is not $id"
[ "$(desktop_value "$desktop" Exec)" = quillane ] || fail "the desktop entry does not run quillane"
[ "$(desktop_value "$desktop" Name)" = Quillane ] || fail "the desktop entry is not named Quillane"
echo "desktop entry and AppStream file of $id are valid"
