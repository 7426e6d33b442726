#!/usr/bin/env bash
# Installs what is missing, builds, and starts Quillane.
set -euo pipefail
cd "$(dirname "$0")"
source tools/setup.sh
quillane_install_packages build
cmake --preset default -DQUILLANE_TESTS=OFF -DQUILLANE_BENCH=OFF >/dev/null
cmake --build --preset default --target quillane
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
    echo "Quillane needs a graphical display; none was found (DISPLAY is not set)." >&2
    exit 1
fi
exec build/default/app/quillane
