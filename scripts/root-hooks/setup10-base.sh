#!/bin/sh
# The kept minimal root of the suite, and the packages that earlier checks
# installed, unpacked into the fresh root $1 (from inside the root, so
# that a link there resolves there).
set -eu
# shellcheck source=scripts/lib/hooks.sh
. "$(dirname "$0")/../lib/hooks.sh"
special "$1" tar-in "$VALUEFILES_BASE" /
mkdir -p "$1/var/cache/apt/archives"
special "$1" sync-in "$VALUEFILES_ARCHIVES" /var/cache/apt/archives
