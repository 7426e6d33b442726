#!/usr/bin/env bash
# The generated desktop entry and AppStream file pass the freedesktop.org
# validators without a single warning, and agree with each other.
# Usage: check_metadata.sh DESKTOP_FILE METAINFO_FILE VERSION
set -euo pipefail
source "$(dirname "$0")/layout.sh"
[ $# -eq 3 ] || fail "usage: check_metadata.sh DESKTOP_FILE METAINFO_FILE VERSION"
desktop=$1 metainfo=$2 version=$3
need desktop-file-validate appstreamcli

# desktop-file-validate exits 0 on warnings and hints; any output is a fault.
report=$(desktop-file-validate "$desktop" 2>&1) || fail "desktop-file-validate: $report"
[ -z "$report" ] || fail "desktop-file-validate: $report"

# Errors and warnings fail appstreamcli; the one info allowed says that our
# example domain is not a known top-level domain.
report=$(appstreamcli validate --no-net --no-color "$metainfo" 2>&1) \
    || fail "appstreamcli validate: $report"
unexpected=$(grep -E '^[EWIP]:' <<<"$report" | grep -v 'cid-maybe-not-rdns' || true)
[ -z "$unexpected" ] || fail "appstreamcli validate: $unexpected"

id=$(basename "$desktop" .desktop)
grep -q "<id>$id</id>" "$metainfo" || fail "the AppStream id is not $id"
grep -q "<launchable type=\"desktop-id\">$id.desktop</launchable>" "$metainfo" \
    || fail "the AppStream file does not launch $id.desktop"
grep -q "<release version=\"$version\" date=\"[0-9]\{4\}-[0-9]\{2\}-[0-9]\{2\}\"/>" "$metainfo" \
    || fail "the AppStream file names no release $version with a date"
[ "$(desktop_value "$desktop" Icon)" = "$id" ] || fail "the desktop entry's Icon is not $id"
[ "$(desktop_value "$desktop" Exec)" = quillane ] || fail "the desktop entry does not run quillane"
[ "$(desktop_value "$desktop" Name)" = Quillane ] || fail "the desktop entry is not named Quillane"
echo "desktop entry and AppStream file of $id are valid"
