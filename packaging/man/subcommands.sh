#!/bin/sh
# Writes a help2man include with a COMMANDS section: one subsection for every
# subcommand that `quillane-calc --help` names, from that subcommand's own
# --help, so a new subcommand reaches the manual page without an edit here.
# r and f answer --help with the overview, where their one-item description is.
# Usage: subcommands.sh QUILLANE_CALC > commands.h2m
set -eu
calc=$1
overview=$("$calc" --help)

# Roff-escape a line: backslashes first, and a leading . or ' would be a request.
escape() {
    sed -e 's/\\/\\e/g' -e "s/^\\([.']\\)/\\\\\\&\\1/" -e 's/-/\\-/g'
}

# The text of a subcommand's help below its Usage line: paragraphs filled,
# option lines ("  --name ARG  text" with indented continuation lines) as
# tagged paragraphs.
help_body() {
    sed 1d | escape | awk '
        function flush() { if (tag != "") { print ".TP"; print tag; print text; tag = ""; text = "" } }
        /^  \\-/ {
            flush()
            line = $0; sub(/^  /, "", line)
            split(line, parts, /   */)
            tag = ".B " parts[1]; text = substr(line, length(parts[1]) + 1); sub(/^ +/, "", text)
            next
        }
        /^      / && tag != "" { line = $0; sub(/^ +/, "", line); text = text " " line; next }
        /^$/ { flush(); para = 1; next }
        { flush(); if (para) { print ".PP"; para = 0 } print }
        END { flush() }'
}

# Every "quillane-calc COMMAND ..." line of the overview, first or last word
# of a Usage line, names a subcommand.
commands=$(printf '%s\n' "$overview" |
    sed -En 's/^(Usage:| *or:)? *quillane-calc ([a-z][a-z0-9-]*)( .*)?$/\2/p' | awk '!seen[$0]++')
[ -n "$commands" ] || { echo "subcommands.sh: no subcommands in $calc --help" >&2; exit 1; }

# The usage line of one subcommand: from its own --help, or for r and f from
# the overview.
usage_of() {
    help=$("$calc" "$1" --help 2>/dev/null) || true
    if printf '%s\n' "$help" | head -n 1 | grep -q "^Usage: quillane-calc $1\\b"; then
        printf '%s\n' "$help" | head -n 1 | sed 's/^Usage: //'
    else
        printf '%s\n' "$overview" | sed -En "s/^(Usage:| *or:)? *(quillane-calc $1 .*[^ ])   .*$/\\2/p; t; s/^(Usage:| *or:)? *(quillane-calc $1( .*)?)$/\\2/p" | head -n 1
    fi
}

echo '[SYNOPSIS]'
for command in $commands; do
    usage=$(usage_of "$command")
    [ -n "$usage" ] || { echo "subcommands.sh: no usage line for $command" >&2; exit 1; }
    printf '.B %s\n.br\n' "$(printf '%s\n' "$usage" | escape)"
done
echo '.B quillane\-calc'
echo '.RB [ \-h " | " \-\-help " | " \-V " | " \-\-version ]'
echo '[COMMANDS]'
echo 'The first word names what quillane\-calc does; each command takes'
echo '.B \-\-help'
echo 'for its own usage. Values are read with the decimal separator of the'
echo 'regional settings.'
printf '%s\n' "$commands" |
    while read -r command; do
        help=$("$calc" "$command" --help 2>/dev/null) || true
        if printf '%s\n' "$help" | head -n 1 | grep -q "^Usage: quillane-calc $command\\b"; then
            usage=$(printf '%s\n' "$help" | head -n 1 | sed 's/^Usage: //')
            echo ".SS \"$(printf '%s\n' "$usage" | escape)\""
            printf '%s\n' "$help" | help_body
        else
            # The overview's Usage line and its item "  r  text..." with the
            # lines indented below it.
            usage=$(usage_of "$command")
            echo ".SS \"$(printf '%s\n' "$usage" | escape)\""
            text=$(printf '%s\n' "$overview" | awk -v c="$command" '
                index($0, "  " c "  ") == 1 { sub(/^ +[^ ]+ +/, ""); print; on = 1; next }
                on && /^     / { sub(/^ +/, ""); print; next }
                { on = 0 }')
            [ -n "$text" ] || { echo "subcommands.sh: no description of $command" >&2; exit 1; }
            printf '%s\n' "$text" | escape | tr '\n' ' ' |
                awk '{ sub(/ +$/, ""); print toupper(substr($0, 1, 1)) substr($0, 2) "." }'
        fi
    done
