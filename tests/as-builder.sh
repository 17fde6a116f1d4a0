#!/bin/sh
# Runs COMMAND, from the top of a copy of the source, as the builder of
# tests/lib/as-builder.sh (an ordinary user with subordinate ids that only
# its own mount namespace sees), in a scratch directory that goes
# afterwards: how CI, as root on a machine with no other user, runs the
# checks that an ordinary user runs.  Needs root.
# Usage: tests/as-builder.sh COMMAND...
set -eu
cd "$(dirname "$0")/.."
# shellcheck source=scripts/lib/checkout.sh
. scripts/lib/checkout.sh
# shellcheck source=tests/lib/as-builder.sh
. tests/lib/as-builder.sh
[ $# -gt 0 ] || { echo "usage: as-builder.sh COMMAND..." >&2; exit 2; }
scratch=$(mktemp -d)
trap 'rm -rf --one-file-system "$scratch"' EXIT
chmod 0755 "$scratch"
builderCopy "$scratch"
(asBuilder "$scratch" "$@")
