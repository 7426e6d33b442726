#!/usr/bin/env bash
# Installs what is missing, builds everything and runs the whole test suite.
set -euo pipefail
cd "$(dirname "$0")"
source tools/setup.sh
quillane_install_packages test
jobs=$(nproc 2>/dev/null || echo 2)

cmake --preset default -DQUILLANE_TESTS=ON -DQUILLANE_BENCH=ON
cmake --build --preset default -j "$jobs"
ctest --preset default -j "$jobs"
