# Sourced by the packaging checks: what an installation must consist of,
# relative to its prefix, and small helpers they share.

# Usage: quillane_expected_files APP_ID
quillane_expected_files() {
    local id=$1 size
    {
        echo bin/quillane
        echo bin/quillane-calc
        echo "share/applications/$id.desktop"
        echo share/doc/quillane/copyright
        for size in 16 22 24 32 48 64 128 256; do
            echo "share/icons/hicolor/${size}x${size}/apps/$id.png"
        done
        echo "share/metainfo/$id.metainfo.xml"
    } | LC_ALL=C sort
}

fail() {
    echo "FAIL: $*" >&2
    exit 1
}

need() {
    local tool
    for tool in "$@"; do
        command -v "$tool" >/dev/null 2>&1 || fail "$tool is missing; tools/setup.sh installs it"
    done
}

# The value of KEY in the [Desktop Entry] group of a desktop file.
desktop_value() {
    sed -n "/^\[Desktop Entry\]/,/^\[/s/^$2=//p" "$1"
}
