#!/usr/bin/env bash
# Takes the screenshots the AppStream file shows, from the real program on a
# private Xvfb: the main window after a Calculate R, the Preferred Values and
# Octaves and Q reference windows and the Design Assistant, opened with the
# keyboard as a user would. Writes packaging/screenshots/*.png; commit them
# when the windows change (and the sizes in the AppStream file with them).
# Usage: tools/screenshots.sh [BUILD_DIR]   (build/default unless given)
set -euo pipefail
cd "$(dirname "$0")/.."
out=packaging/screenshots

if [ "${1:-}" != --inside ]; then
    build=${1:-build/default}
    program=$build/app/quillane
    [ -x "$program" ] || { echo "screenshots.sh: build $program first" >&2; exit 1; }
    for tool in xdotool import Xvfb; do
        command -v "$tool" >/dev/null || { echo "screenshots.sh: $tool is missing; tools/setup.sh installs it" >&2; exit 1; }
    done
    mkdir -p "$out"
    # Settings of its own and an English UTF-8 locale, so the pictures show
    # the defaults and "." as the decimal separator.
    home=$(mktemp -d)
    trap 'rm -rf "$home"' EXIT
    env -i PATH="$PATH" HOME="$home" XDG_CONFIG_HOME="$home" XDG_RUNTIME_DIR="$home" LANG=C.UTF-8 \
        QUILLANE_XVFB_SCREEN=1600x1200x24 tools/with-xvfb.sh "$0" --inside "$program"
    exit
fi
program=$2

# The id of the newest visible window named NAME, waiting for it to be mapped.
window() {
    local id tries
    for tries in $(seq 100); do
        id=$(xdotool search --onlyvisible --name "^$1\$" 2>/dev/null | tail -n 1) || true
        [ -n "$id" ] && { echo "$id"; return; }
        sleep 0.1
    done
    echo "screenshots.sh: no window '$1'" >&2
    exit 1
}
shoot() {
    sleep 0.5 # the first paint after mapping
    import -window "$1" "png:$out/$2.png.tmp" && mv "$out/$2.png.tmp" "$out/$2.png"
    echo "$out/$2.png: $(identify -format '%wx%h' "$out/$2.png")"
}

"$program" &
pid=$!
trap 'kill "$pid" 2>/dev/null || true' EXIT
main=$(window Quillane)
xdotool windowactivate --sync "$main" 2>/dev/null || xdotool windowfocus --sync "$main"

# Calculate R for 1 kHz, gain 1, Q 4 and 10 nF, the fields in tab order.
xdotool type --delay 20 1000
for value in 1 4 10; do
    xdotool key Tab
    xdotool type --delay 20 "$value"
done
xdotool key alt+r
shoot "$main" main-window

xdotool key alt+h p
shoot "$(window 'Preferred Values')" preferred-values
xdotool windowactivate --sync "$main" 2>/dev/null || xdotool windowfocus --sync "$main"
xdotool key alt+h o
shoot "$(window 'Octaves and Q')" octaves

# The Design Assistant, from the main window's fields.
xdotool windowactivate --sync "$main" 2>/dev/null || xdotool windowfocus --sync "$main"
xdotool key ctrl+d
assistant=$(window 'Design Assistant')
sleep 2 # its first search
shoot "$assistant" design-assistant
