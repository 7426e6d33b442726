#!/usr/bin/env bash
# Runs atspi_walk.py in a D-Bus session of its own on a private X server, so
# that it meets neither the user's accessibility bus nor another test's. The
# session starts inside the X server's environment: the accessibility
# services it starts on demand must find the display too, or the pointer
# moves the walk asks of them go nowhere.
# Usage: run_atspi.sh PROGRAM WITH_XVFB
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
export XDG_RUNTIME_DIR=$(mktemp -d)
trap 'rm -rf "$XDG_RUNTIME_DIR"' EXIT
chmod 700 "$XDG_RUNTIME_DIR"
# The system python: pyatspi is a Debian package, not in any virtual environment.
exec "$2" dbus-run-session -- timeout 240 /usr/bin/python3 "$here/atspi_walk.py" "$1"
