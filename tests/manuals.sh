#!/bin/sh
# Every manual renders, with no warning from the formatter, and names the
# version, the build's (the changelog's top entry), as the programs'
# --version does.
# Usage: manuals.sh MAN-DIRECTORY VERSION
set -eu
version=$2
status=0
for page in "$1"/*.1 "$1"/*.7; do
    [ -e "$page" ] || continue
    if ! warnings=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -l "$page" 2>&1 >/dev/null); then
        echo "$page: does not render"
        status=1
    elif [ -n "$warnings" ]; then
        printf '%s:\n%s\n' "$page" "$warnings"
        status=1
    fi
    if ! head -n 1 "$page" | grep -q "\"valuefiles $version\""; then
        echo "$page: its version is not the changelog's ($version)"
        status=1
    fi
done
exit $status
