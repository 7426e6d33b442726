# Sourced by the packaging checks: what an installation must consist of,
# relative to its prefix, and small helpers they share.

# Usage: quillane_expected_files APP_ID BUILD_DIR
quillane_expected_files() {
    local id=$1 build=$2 size libdir
    # The private library folder follows the build's GNUInstallDirs choice
    # (lib, or lib/<multiarch> for a /usr prefix).
    libdir=$(sed -n 's/^CMAKE_INSTALL_LIBDIR:PATH=//p' "$build/CMakeCache.txt")
    {
        echo bin/quillane
        echo bin/quillane-calc
        echo "${libdir:-lib}/quillane/libquillane_designwindows.so"
        echo "share/applications/$id.desktop"
        echo share/doc/quillane/changelog.gz
        echo share/doc/quillane/copyright
        echo share/man/man1/quillane.1.gz
        echo share/man/man1/quillane-calc.1.gz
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

# hardening-check on every ELF file given: PIE, stack protector, fortify, relro
# and bind-now, as dpkg-buildflags gives them on Debian 12 (control-flow
# protection is not among them). A file that calls only libc functions the
# compiler could not bound (memcpy with sizes known at run time) has no
# fortified calls even when built with fortify; that passes so long as another
# file of the same build has some, which shows the flag was there.
# Whether BUILD_DIR is hardened: an optimised build with QUILLANE_HARDENING on.
# A Debug one (the sanitizer builds) is not.
quillane_build_hardened() {
    local cache=$1/CMakeCache.txt
    grep -qx 'QUILLANE_HARDENING:BOOL=ON' "$cache" &&
        grep -qE '^CMAKE_BUILD_TYPE:[A-Z]*=(Release|RelWithDebInfo|MinSizeRel)$' "$cache"
}

quillane_check_hardening() {
    local file report fortified=0 unprotected=()
    need hardening-check
    for file in "$@"; do
        report=$(hardening-check --nocfprotection "$file" 2>&1) && {
            fortified=1
            continue
        }
        if grep -q 'Fortify Source functions: no, only unprotected functions found' <<<"$report" &&
            hardening-check --nocfprotection --nofortify "$file" >/dev/null 2>&1; then
            unprotected+=("$file")
            continue
        fi
        fail "$(basename "$file") is not hardened: $report"
    done
    [ ${#unprotected[@]} -eq 0 ] || [ "$fortified" = 1 ] \
        || fail "no fortified libc call in any of: $*"
}
