#!/bin/sh
# Builds the programs for other targets and runs the whole suite against
# them, as the checkout's owner.  Each target's programs are linked
# statically, stripped, with warnings as errors, in build/cross-TARGET/bin
# (scripts/lib/targets.sh, buildStatic); the suite is built once for this
# machine, in the test command's build/test, and runs them
# (VALUEFILES_PROGRAMS): natively where the kernel runs them, else through
# qemu-user's emulator, named to the suite (VALUEFILES_EMULATOR), so that
# nothing of the machine changes for it.
#   ARCH       an architecture of the Debian release this runs on, other
#              than this machine's, with Debian's cross compiler and its own
#              C library.
#   ARCH-musl  an architecture of the release, this machine's too, with
#              the release's musl for it (musl-dev:ARCH).
#   --list     the release's targets: its architectures from its Release
#              file less this machine's, then ARCH-musl for every
#              architecture for which the release has musl.
#   --every-row  a test skipped fails the target, as it does where root
#              runs this (root can give every row what it needs) and may
#              open /dev/fuse.
# Rows that the user cannot run are skipped and named with their reasons.
# What a target needs is installed by `scripts/setup.sh cross TARGET...`,
# as root; a target that lacks any of it is refused with the part that is
# missing.
# Usage: cross.sh [--every-row] TARGET... | --list
set -eu
# shellcheck source=scripts/lib/usage.sh
. "$(dirname "$0")/lib/usage.sh"
answerUsage --list --every-row -- "$@"
cd "$(dirname "$0")/.."
# shellcheck source=scripts/lib/targets.sh
. scripts/lib/targets.sh
# Root gives every row what it needs, where it may open the FUSE device
# (the root of a user namespace may not open the machine's, if only the
# machine's root may).
everyRow=0
if [ "$(id -u)" -eq 0 ] && (: <>/dev/fuse) 2>/dev/null; then everyRow=1; fi
if [ "${1:-}" = --every-row ]; then
    everyRow=1
    shift
fi
[ $# -gt 0 ] || { usageLines >&2; exit 2; }
if [ "$1" = --list ]; then
    releaseTargets
    exit 0
fi
# shellcheck source=scripts/lib/owner.sh
. scripts/lib/owner.sh

# Every part of every target is looked for before anything is built.
for target in "$@"; do
    isReleaseTarget "$target" || {
        echo "cross.sh: $target is no target of $(releaseName); cross.sh --list names them" >&2
        exit 2
    }
    missing=$(targetMissing "$target" | tr '\n' ' ')
    if [ -n "$missing" ]; then
        echo "cross.sh: $target lacks ${missing% }: run sudo scripts/setup.sh cross $target" >&2
        exit 1
    fi
done

# The suite: the test command's own build, built once for every target.
suite=build/test
cmake --preset test >/dev/null
cmake --build --preset test >/dev/null

for target in "$@"; do
    echo "== $target"
    dir=build/cross-$target
    buildStatic "$target" "$dir" || {
        echo "cross.sh: $target's programs were not built; the lines above say why" >&2
        exit 1
    }
    emulator=
    if ! "$program" --version >/dev/null 2>&1; then
        crossTools "${target%-musl}"
        emulator=$(command -v "$qemu") || emulator=$qemu
        "$emulator" "$program" --version >/dev/null 2>&1 || {
            echo "cross.sh: $target's programs do not run here, nor through $qemu: run scripts/setup.sh cross $target as root" >&2
            exit 1
        }
    fi
    file -b "$program"
    [ -z "$emulator" ] || echo "through $emulator"
    # Four at a time, as the test command: most rows wait rather than
    # compute.
    log=$dir/tests.log
    VALUEFILES_PROGRAMS=$PWD/$dir/bin VALUEFILES_EMULATOR=$emulator ctest --test-dir "$suite" --output-on-failure -j4 >"$log" 2>&1 ||
        { cat "$log" >&2; exit 1; }
    if grep -q -e '\*\*\*Skipped' "$log"; then
        echo "cross.sh: skipped on $target, and why:" >&2
        sh tests/skipped.sh "$suite/Testing/Temporary/LastTest.log" >&2
        if [ "$everyRow" -eq 1 ]; then
            echo "cross.sh: every row must run here, and the rows above were skipped (the whole log: $log)" >&2
            exit 1
        fi
    fi
    grep -e 'tests passed' -e '^Total Test time' "$log"
done
