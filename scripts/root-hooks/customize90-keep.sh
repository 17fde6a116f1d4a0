#!/bin/sh
# What the check installed is kept for the next one, copied from inside
# the root $1, so that a link there resolves there.
set -eu
# shellcheck source=scripts/lib/hooks.sh
. "$(dirname "$0")/../lib/hooks.sh"
special "$1" sync-out /var/cache/apt/archives "$VALUEFILES_ARCHIVES"
