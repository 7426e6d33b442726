#!/usr/bin/env bash
# The manual pages quillane(1) and quillane-calc(1): they render without a
# warning, man -k finds both once they are indexed, and quillane-calc's page has
# a subsection for every subcommand its --help names, with each option that
# subcommand's own --help lists.
# Usage: check_manpages.sh MAN_DIR QUILLANE_CALC VERSION
set -euo pipefail
source "$(dirname "$0")/layout.sh"
[ $# -eq 3 ] || fail "usage: check_manpages.sh MAN_DIR QUILLANE_CALC VERSION"
pages=$1 calc=$2 version=$3
need man mandb lexgrog

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/man/man1" "$work/cache"
cp "$pages/quillane.1.gz" "$pages/quillane-calc.1.gz" "$work/man/man1/"

render() { MANWIDTH=100 LC_ALL=C.UTF-8 man -l "$work/man/man1/$1.1.gz" | col -b; }
for page in quillane quillane-calc; do
    warnings=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -l "$work/man/man1/$page.1.gz" 2>&1 >/dev/null)
    [ -z "$warnings" ] || fail "$page(1) renders with warnings: $warnings"
    zcat "$work/man/man1/$page.1.gz" | grep -q "^\.TH \"\?${page^^}\"\? \"\?1\"\? .*\"$page $version\"" \
        || fail "$page(1) does not name section 1 and version $version in .TH"
    whatis=$(lexgrog "$work/man/man1/$page.1.gz") || fail "lexgrog finds no whatis line in $page(1)"
    grep -q ": \"$page - [a-z]" <<<"$whatis" || fail "bad whatis line: $whatis"
done

# man -k reads an index; build one for this tree alone.
printf 'MANDB_MAP %s %s\n' "$work/man" "$work/cache" >"$work/man_db.conf"
mandb -C "$work/man_db.conf" -c -q "$work/man" || fail "mandb could not index the pages"
listed=$(MANPATH=$work/man man -C "$work/man_db.conf" -k quillane) || fail "man -k quillane finds nothing"
for page in quillane quillane-calc; do
    grep -q "^$page (1) *- " <<<"$listed" || fail "man -k does not list $page(1): $listed"
done

# The subcommands as --help names them, read here independently of the
# generator: every line "quillane-calc WORD ...".
page=$(render quillane-calc)
commands=$("$calc" --help | sed -En 's/^(Usage:| *or:)? *quillane-calc ([a-z][a-z0-9-]*).*/\2/p' | sort -u)
[ "$(wc -w <<<"$commands")" -ge 4 ] || fail "quillane-calc --help names too few subcommands: $commands"
section=$(sed -n '/^COMMANDS$/,/^[A-Z][A-Z ]*$/p' <<<"$page")
for command in $commands; do
    grep -q "^   quillane-calc $command\b" <<<"$section" \
        || fail "quillane-calc(1) has no COMMANDS subsection for $command"
    grep -q "^       quillane-calc $command\b" <<<"$page" || fail "the SYNOPSIS lacks $command"
    # The subsection runs to the next subsection header.
    body=$(awk -v c="   quillane-calc $command" 'index($0, c) == 1 { on = 1; next } on && /^   [^ ]/ { exit } on' <<<"$section")
    [ "$(wc -w <<<"$body")" -ge 8 ] || fail "the subsection of $command is empty"
    if help=$("$calc" "$command" --help 2>/dev/null); then
        for option in $(grep -oE '^  --[a-z0-9-]+' <<<"$help"); do
            grep -q -- "^       $option\b" <<<"$body" \
                || fail "quillane-calc(1) does not describe $command $option"
        done
    fi
done
echo "quillane(1) and quillane-calc(1) render and are indexed; quillane-calc(1) covers: $(echo $commands)"
