#!/bin/sh
# The install puts the programs and the manuals where they belong, from a
# Release build (build/release-test, the release-test preset's), into
# build/staging, and man finds them there.
# Usage: tests/install.sh
set -eu
cd "$(dirname "$0")/.."
rm -rf build/staging
cmake --install build/release-test --prefix "$PWD/build/staging"
for f in bin/spawnValues bin/PrefixTallyReport bin/pairCalc \
    share/man/man1/spawnValues.1 share/man/man1/PrefixTallyReport.1 share/man/man1/pairCalc.1 \
    share/man/man7/valuefiles.7; do
    test -f "build/staging/$f" || { echo "install.sh: the install lacks $f" >&2; exit 1; }
done
MANPATH=$PWD/build/staging/share/man man -w pairCalc >/dev/null
echo "installed: the programs and the manuals"
