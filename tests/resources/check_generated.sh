#!/usr/bin/env bash
# The committed pictures are what make_images.py draws: the bitmap, its shapes
# and the icon, byte for byte, so that none of them is edited on its own.
# Usage: check_generated.sh RESOURCES_DIR
set -euo pipefail
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
python3 "$1/make_images.py" "$out"
status=0
for file in schematic.pbm schematic.shapes icon.xpm; do
    cmp "$1/$file" "$out/$file" || { echo "$file is not what make_images.py draws" >&2; status=1; }
done
exit $status
