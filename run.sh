#!/usr/bin/env bash
# Installs what is missing, builds Quillane and quillane-calc, and starts Quillane.
set -euo pipefail
cd "$(dirname "$0")"
source tools/setup.sh
quillane_install_packages build
cmake --preset default -DQUILLANE_TESTS=OFF -DQUILLANE_BENCH=OFF >/dev/null
cmake --build --preset default --target quillane quillane-calc
# Without a display the program says so itself and exits with status 1.
exec build/default/app/quillane
