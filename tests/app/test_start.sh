#!/usr/bin/env bash
# quillane from a shell: --help and --version without a display, a plain
# message and status 1 when there is no display to open the window on, and a
# normal start wherever Qt can draw.
# Usage: test_start.sh QUILLANE VERSION WITH_XVFB
set -u
quillane=$1 version=$2 with_xvfb=$3
failures=0
runtime=$(mktemp -d) # an XDG_RUNTIME_DIR with no Wayland socket in it
trap 'rm -rf "$runtime"' EXIT

fail() {
    echo "FAIL: $*"
    failures=$((failures + 1))
}

# run ENV... -- ARGS...: quillane in a bare environment; sets out, err, status.
run() {
    local -a env=()
    while [ "$1" != "--" ]; do env+=("$1"); shift; done
    shift
    out=$(env -i PATH="$PATH" XDG_RUNTIME_DIR="$runtime" "${env[@]}" "$quillane" "$@" 2>"$runtime/err")
    status=$?
    err=$(cat "$runtime/err")
}

# no_display REASON ENV... -- ARGS...
no_display() {
    local reason=$1
    shift
    run "$@"
    local want="Quillane needs a graphical display; none was found ($reason)."
    [ "$status" = 1 ] && [ -z "$out" ] && [ "$err" = "$want" ] \
        || fail "$* gave status $status, stdout [$out], stderr [$err]; want 1, [], [$want]"
}
no_display "neither DISPLAY nor WAYLAND_DISPLAY is set" --
no_display "neither DISPLAY nor WAYLAND_DISPLAY is set" DISPLAY= WAYLAND_DISPLAY= --
no_display "neither DISPLAY nor WAYLAND_DISPLAY is set" -- --frobnicate
no_display "DISPLAY is not set" QT_QPA_PLATFORM=xcb WAYLAND_DISPLAY=wayland-0 --
no_display "DISPLAY is not set" -- -platform xcb
no_display "WAYLAND_DISPLAY is not set" QT_QPA_PLATFORM=wayland DISPLAY=:0 --
no_display "WAYLAND_DISPLAY is not set" QT_QPA_PLATFORM="wayland;xcb" --
# The command line's platform wins over the environment's, as in Qt.
no_display "DISPLAY is not set" QT_QPA_PLATFORM=offscreen -- -platform xcb

for arg in --version -V; do
    run -- "$arg"
    [ "$status" = 0 ] && [ "$out" = "quillane $version" ] && [ -z "$err" ] \
        || fail "$arg gave status $status, stdout [$out], stderr [$err]"
done
for arg in --help -h; do
    run -- "$arg"
    [ "$status" = 0 ] && [ -z "$err" ] || fail "$arg gave status $status, stderr [$err]"
    [[ "$out" == "Usage: quillane "* ]] || fail "$arg does not open with a usage line: [$out]"
    [[ "$out" == *"quillane-calc"* ]] || fail "$arg does not point to quillane-calc"
    long=$(awk 'length > 79' <<<"$out")
    [ -z "$long" ] || fail "$arg has lines wider than a terminal: [$long]"
done

# starts ENV... -- ARGS...: still running after three seconds, so past the
# check and into the event loop; timeout then ends it with status 124.
starts() {
    local -a env=()
    while [ "$1" != "--" ]; do env+=("$1"); shift; done
    shift
    env -i PATH="$PATH" XDG_RUNTIME_DIR="$runtime" "${env[@]}" timeout 3 "$quillane" "$@" \
        >/dev/null 2>"$runtime/err"
    status=$?
    [ "$status" = 124 ] || fail "${env[*]} $* ended with status $status: $(cat "$runtime/err")"
}
starts QT_QPA_PLATFORM=offscreen --
starts QT_QPA_PLATFORM="wayland;offscreen" --
starts QT_QPA_PLATFORM=minimal -- --frobnicate
starts -- -platform offscreen

# On an X server, as a user's session has it; other arguments are ignored.
"$with_xvfb" timeout 3 "$quillane" --frobnicate >/dev/null 2>"$runtime/err"
status=$?
[ "$status" = 124 ] || fail "on Xvfb quillane ended with status $status: $(cat "$runtime/err")"

# What only the Tools windows need stays out of the running program until one
# of them opens: neither their library nor the Qt modules only they use.
env -i PATH="$PATH" XDG_RUNTIME_DIR="$runtime" QT_QPA_PLATFORM=offscreen "$quillane" \
    >/dev/null 2>&1 &
pid=$!
sleep 2
maps=$(grep -o '[^/]*\.so[.0-9]*$' "/proc/$pid/maps" 2>/dev/null | sort -u)
kill "$pid" 2>/dev/null
wait "$pid" 2>/dev/null
grep -q '^libQt6Widgets\.so' <<<"$maps" || fail "could not read the running program's libraries"
for lib in libquillane_designwindows libQt6Svg libQt6Concurrent; do
    ! grep -q "^$lib\.so" <<<"$maps" || fail "$lib is loaded at start-up"
done

if [ "$failures" -ne 0 ]; then
    echo "$failures start check(s) failed"
    exit 1
fi
echo "all start checks passed"
