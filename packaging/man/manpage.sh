#!/bin/sh
# Writes the gzipped manual page of one program with help2man, from its
# --help and --version, an include file of sections --help lacks, and any
# further generated includes.
# Usage: manpage.sh OUTPUT.1.gz PROGRAM NAME_LINE INCLUDE...
set -eu
out=$1 program=$2 name=$3
shift 3
includes=
for include in "$@"; do
    includes="$includes --include=$include"
done
# help2man dates the page from SOURCE_DATE_EPOCH when it is set, as in a
# package build; the C locale keeps --help in the form it parses.
# shellcheck disable=SC2086
LC_ALL=C help2man --no-info --section=1 --name="$name" $includes \
    --output="$out.tmp" "$program"
gzip -9nc "$out.tmp" >"$out"
rm -f "$out.tmp"
