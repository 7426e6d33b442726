#!/usr/bin/env bash
# The quillane-calc examples of the README, run as written and compared with
# what the README shows. An example is a line "$ COMMAND" inside a ```sh block
# whose command starts build/default/cli/quillane-calc, after any variable
# assignments (LC_ALL=de_DE.UTF-8 for a comma locale); the lines after it, up
# to the next "$ " line or the end of the block, are what the terminal shows,
# standard output then any message. bash runs each line with the built program
# in place of that path, in an environment of PATH and LANG=C alone, so that a
# locale the line sets wins.
# Usage: test_readme.sh README QUILLANE_CALC
set -u
readme=$1
calc=$(cd "$(dirname "$2")" && pwd)/$(basename "$2") # the examples run elsewhere
program=build/default/cli/quillane-calc
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
examples=0 failures=0

# An example's command line: assignments, the program, its arguments.
example='^\$ (([A-Za-z_][A-Za-z0-9_]*=[^ ]* +)*)build/default/cli/quillane-calc( |$)'

command= shown= in_block=0 line_number=0 command_line=0
finish() {
    [ -n "$command" ] || return 0
    examples=$((examples + 1))
    local run=${command/"$program"/$(printf '%q' "$calc")}
    # The dot keeps trailing empty lines, which $(...) would drop.
    local got
    got=$(cd "$scratch" && env -i PATH="$PATH" LANG=C bash -c "$run" 2>&1; printf .)
    if [ "$got" != "$shown." ]; then
        failures=$((failures + 1))
        echo "FAIL: $(basename "$readme") line $command_line: \$ $command"
        diff <(printf '%s' "$shown") <(printf '%s' "${got%.}") | sed 's/^/    /'
    fi
    command= shown=
}

while IFS= read -r line || [ -n "$line" ]; do
    line_number=$((line_number + 1))
    if [ "$in_block" = 0 ]; then
        [ "$line" = '```sh' ] && in_block=1
        continue
    fi
    if [[ "$line" == '```'* ]]; then
        finish
        in_block=0
    elif [[ "$line" == '$ '* ]]; then
        finish
        if [[ "$line" =~ $example ]]; then
            command=${line#'$ '} command_line=$line_number
        fi
    elif [ -n "$command" ]; then
        shown+="$line"$'\n'
    fi
done <"$readme"
finish

if [ "$examples" -eq 0 ]; then
    echo "FAIL: no \$ $program example found in $readme"
    exit 1
fi
if [ "$failures" -ne 0 ]; then
    echo "$failures of $examples README example(s) do not hold"
    exit 1
fi
echo "all $examples README examples hold"
