#!/usr/bin/env bash
# Installs what is missing, builds, and starts Quillane.
set -euo pipefail
cd "$(dirname "$0")"
source tools/setup.sh
quillane_install_packages build
cmake --preset default -DQUILLANE_TESTS=OFF -DQUILLANE_BENCH=OFF >/dev/null
cmake --build --preset default
exec build/default/cli/quillane-calc --help
