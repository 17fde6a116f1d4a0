#!/bin/sh
# The package the Debian way (scripts/debian-package.sh) where the only
# user is root, as on CI's machine: as the builder of
# tests/lib/as-builder.sh, from a copy of the source that it owns.  Needs
# root and sbuild (scripts/setup.sh debian).
# Usage: tests/debian-way.sh [SUITE]
set -eu
exec sh "$(dirname "$0")/as-builder.sh" sh scripts/debian-package.sh "${1:-trixie}"
