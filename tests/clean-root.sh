#!/bin/sh
# What a clean root of a suite is checked for when no command is given
# (scripts/debian-root.sh SUITE), as root in the root's /src and as CI
# runs: the README's set-up and test commands, lint, and the whole suite
# against riscv64's programs (glibc and musl).
set -eu
cd "$(dirname "$0")/.."
# It installs packages: only in a root made for it.
if [ ! -e /etc/valuefiles-clean-root ]; then
    echo "clean-root.sh changes the system it runs on: it runs only in a clean root (sudo scripts/debian-root.sh trixie)" >&2
    exit 2
fi
export CI=true
# shellcheck disable=SC1091  # the root's own
. /etc/os-release
echo "== $PRETTY_NAME"
scripts/setup.sh
cmake --workflow --preset test
scripts/setup.sh ci
scripts/lint.sh build/test
scripts/setup.sh cross riscv64 riscv64-musl
scripts/cross.sh riscv64 riscv64-musl
