#!/bin/sh
# Every manual renders, with no warning from the formatter.
# Usage: manuals.sh MAN-DIRECTORY
set -eu
status=0
for page in "$1"/*.1; do
    if ! warnings=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -l "$page" 2>&1 >/dev/null); then
        echo "$page: does not render"
        status=1
    elif [ -n "$warnings" ]; then
        printf '%s:\n%s\n' "$page" "$warnings"
        status=1
    fi
done
exit $status
