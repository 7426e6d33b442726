#!/usr/bin/env bash
# quillane-calc from outside: output, messages, exit statuses and the locale.
set -u
calc=$1
failures=0
errfile=$(mktemp)
trap 'rm -f "$errfile"' EXIT

# expect STATUS STDOUT STDERR -- ENV... -- ARGS...
expect() {
    local status=$1 out=$2 err=$3
    shift 3
    local -a env=()
    while [ "$1" != "--" ]; do env+=("$1"); shift; done
    shift
    local got_out got_err got_status
    got_out=$(env -i PATH="$PATH" "${env[@]}" "$calc" "$@" 2>"$errfile")
    got_status=$?
    got_err=$(cat "$errfile")
    if [ "$got_status" != "$status" ] || [ "$got_out" != "$out" ] \
        || { [ "$err" != "*" ] && [ "$got_err" != "$err" ]; }; then
        printf 'FAIL: %s %s\n  status %s (want %s)\n  stdout [%s] (want [%s])\n  stderr [%s] (want [%s])\n' \
            "${env[*]}" "$*" "$got_status" "$status" "$got_out" "$out" "$got_err" "$err"
        failures=$((failures + 1))
    fi
}

nl=$'\n'
expect 0 "63.661${nl}2.053${nl}127.323" "" LANG=C -- r 1000 1 4 10
expect 0 "5626.201${nl}1.722${nl}10.957" "" LANG=C -- f 1 180 1.3 620
expect 0 "63,661${nl}2,053${nl}127,323" "" LC_ALL=de_DE.UTF-8 -- r 1000 1 4 10
expect 0 "1000,148${nl}1${nl}4" "" LC_ALL=de_DE.UTF-8 -- f 10 63,661 2,053 127,323
# LC_ALL wins over LC_NUMERIC, which wins over LANG.
expect 0 "63,661${nl}2,053${nl}127,323" "" LANG=en_US.UTF-8 LC_NUMERIC=fr_FR.UTF-8 -- r 1000 1 4 10
expect 0 "63.661${nl}2.053${nl}127.323" "" LC_NUMERIC=fr_FR.UTF-8 LC_ALL=en_GB.UTF-8 -- r 1000 1 4 10
expect 1 "" "Fields for frequency, gain, Q and capacitance cannot be empty" LANG=C -- r "" 1 4 10
expect 1 "" "Fields for capacitance, R1, R2 and R3 cannot be empty" LANG=C -- f 10 1 1 ""
expect 1 "" "Negative values are not allowed" LANG=C -- r -1000 "" 4 10
expect 1 "" "The value in Gain is not a number" LANG=C -- r 1000 "  " 4 10
expect 1 "" "The value in Cap (nF) is not a number" LC_ALL=de_DE.UTF-8 -- r 1000 1 4 4.7
expect 1 "" "R1 cannot be zero" LANG=C -- f 10 0 1 1
expect 2 "" "*" LANG=C -- r 1 2 3
expect 2 "" "*" LANG=C -- x 1 2 3 4
expect 2 "" "*" LANG=C --
expect 0 "quillane-calc 1.00" "" LANG=C -- --version
# Output that cannot be written fails with a message: a full disk, a closed
# stdout, the long output of a subcommand as much as the three lines of r,
# a cascade's response and netlist as much as its JSON.
for args in "r 1000 1 4 10" "design 1k 1 4 --json" "--help" \
    "cascade --order 3 --edges 800 1250 --csv" "cascade --order 3 --edges 800 1250 --netlist"; do
    # shellcheck disable=SC2086
    err=$(env -i PATH="$PATH" LANG=C "$calc" $args 2>&1 >/dev/full)
    status=$?
    if [ "$status" != 1 ] || [[ "$err" != "quillane-calc: the output could not be written (No space left on device)" ]]; then
        echo "FAIL: $args >/dev/full: status $status, stderr [$err]"
        failures=$((failures + 1))
    fi
    err=$(env -i PATH="$PATH" LANG=C "$calc" $args 2>&1 >&-)
    status=$?
    if [ "$status" != 1 ] || [[ "$err" != "quillane-calc: the output could not be written"* ]]; then
        echo "FAIL: $args with stdout closed: status $status, stderr [$err]"
        failures=$((failures + 1))
    fi
done
help=$("$calc" --help) && [[ "$help" == Usage:* ]] || { echo "FAIL: --help"; failures=$((failures + 1)); }

if [ "$failures" -ne 0 ]; then
    echo "$failures cli check(s) failed"
    exit 1
fi
echo "all cli checks passed"
