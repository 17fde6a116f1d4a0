#!/bin/sh
# What a clean root of a suite is checked for when no command is given
# (scripts/debian-root.sh SUITE), as the root's root in its /src and as CI
# runs: the README's set-up and test commands, lint, and the whole suite
# against riscv64's programs (glibc and musl).
set -eu
cd "$(dirname "$0")/.."
# It installs packages: only in a root made for it.
if [ ! -e /etc/valuefiles-clean-root ]; then
    echo "clean-root.sh changes the system it runs on: it runs only in a clean root (scripts/debian-root.sh trixie)" >&2
    exit 2
fi
export CI=true
# shellcheck disable=SC1091  # the root's own
. /etc/os-release
echo "== $PRETTY_NAME"
scripts/setup.sh
cmake --workflow --preset test
# Every test must run, but the FUSE rows where the root of this user
# namespace may not open the machine's /dev/fuse (only the machine's root
# may, on some machines): they are named above with their reason.
if (: <>/dev/fuse) 2>/dev/null; then fuse='^$'; else fuse=': the test file system cannot be used here: /dev/fuse: '; fi
unexpected=$(sh tests/skipped.sh build/test/Testing/Temporary/LastTest.log | grep -v -x -e none | grep -v -e "$fuse" || true)
if [ -n "$unexpected" ]; then
    echo "clean-root.sh: tests were skipped that must run here:" >&2
    printf '%s\n' "$unexpected" >&2
    exit 1
fi
scripts/setup.sh ci
scripts/lint.sh build/test
scripts/setup.sh cross riscv64 riscv64-musl
scripts/cross.sh riscv64 riscv64-musl
