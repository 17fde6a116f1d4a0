#!/bin/sh
# Runs COMMAND in a copy of the checkout, as git lists it, at a path that
# holds a blank: build/blank/a checkout, made anew each time and kept for
# later checks (tests/release-bytes.sh).
# Usage: tests/blank-path.sh COMMAND...
set -eu
cd "$(dirname "$0")/.."
# shellcheck source=scripts/lib/checkout.sh
. scripts/lib/checkout.sh
[ $# -gt 0 ] || { echo "usage: blank-path.sh COMMAND..." >&2; exit 2; }
copy="build/blank/a checkout"
rm -rf --one-file-system build/blank
mkdir -p "$copy"
sourceTar | tar -xf - -C "$copy"
cd "$copy"
exec "$@"
