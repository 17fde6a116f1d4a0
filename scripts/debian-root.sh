#!/bin/sh
# Checks the project in a clean root of a Debian suite (trixie by default;
# testing on demand), made by mmdebstrap from the Debian archive that this
# machine's apt uses.  A minimal root of the suite is kept as a tarball,
# ROOTS/SUITE.tar (ROOTS: /var/cache/valuefiles by default; a relative
# one is the caller's), and the packages that checks installed in
# ROOTS/SUITE-archives.  Each check runs in a throwaway root unpacked from
# them by the hooks in scripts/root-hooks, with the checkout in /src as git
# lists it (without git, whole), entered by scripts/enter-root.sh (so that
# user namespaces may be made there: the Debian way runs there too).
# There, as root, it runs COMMAND in /src, or by default tests/clean-root.sh
# (the README's set-up and test commands, lint, riscv64), where every test
# must run: a skipped one fails the check.
#
# Whatever ends the script (Ctrl-C, SIGTERM, SIGKILL, a crash), nothing of
# a check or of the making of a kept root stays mounted or running.  Runs
# in one ROOTS take their turns, saying so.  What is made there has modes
# that no umask widens, and a ROOTS that others may write to is refused:
# its tarballs are run as root.
# Needs root (mmdebstrap's root mode, mounts).
# Usage: debian-root.sh [SUITE [COMMAND...]]
set -eu
# shellcheck source=scripts/lib/usage.sh
. "$(dirname "$0")/lib/usage.sh"
# Only SUITE is the script's: COMMAND's words are the command's own.
answerUsage -- "${1:-}"
umask 022
caller=$PWD
cd "$(dirname "$0")/.."
suite=${1:-trixie}
[ $# -eq 0 ] || shift

if [ "$(id -u)" -ne 0 ]; then
    echo "debian-root.sh needs root (mmdebstrap, mounts): sudo scripts/debian-root.sh $suite" >&2
    exit 1
fi
if ! command -v mmdebstrap >/dev/null 2>&1 || [ ! -e /usr/share/distro-info/debian.csv ]; then
    scripts/apt-install.sh mmdebstrap distro-info-data
fi

# A Debian suite's name, before anything else.
# shellcheck source=scripts/lib/suites.sh
. scripts/lib/suites.sh
debianSuite "$suite" || exit 2

# shellcheck source=scripts/lib/outdir.sh
. scripts/lib/outdir.sh
# shellcheck source=scripts/lib/checkout.sh
. scripts/lib/checkout.sh
roots=$(callersPath "${ROOTS:-/var/cache/valuefiles}" "$caller")
base=$roots/$suite.tar
archives=$roots/$suite-archives
log=$roots/$suite-check.log
tmp=$roots/debian-root-tmp

mkdir -p "$roots"
# Anyone who may write to ROOTS could put a tarball there that the next
# check unpacks and runs as root.
open=$(find "$roots" -maxdepth 1 \( -perm /022 -o ! -user 0 \) ! -type l -printf '  %p\n'
    find "$roots" -mindepth 2 -maxdepth 2 -perm /022 ! -type l -printf '  %p\n')
if [ -n "$open" ]; then
    printf 'debian-root.sh: %s holds what others than root may change; nothing is run from it:\n%s\n' "$roots" "$open" >&2
    exit 1
fi
mkdir -p "$tmp"
exec 9>"$roots/lock"
if ! flock -n 9; then
    echo "debian-root.sh: another check is running in $roots; waiting for it"
    flock 9
fi
# mmdebstrap runs in namespaces of its own, whose first process ends every
# other, and which end when this script ends, whatever ends it: no mount
# or process of theirs outlives it.  alone takes the place of the
# (sub)shell that runs it, so that their keeper is this script's own
# child.  Their temporary roots live in ROOTS.
alone() {
    exec env TMPDIR="$tmp" setpriv --pdeathsig KILL unshare --mount --propagation private --pid --fork --kill-child "$@"
}

# What a check that was killed left behind: mmdebstrap's root and the
# copy of the checkout (no mount can remain: the namespace went with it).
rm -rf --one-file-system "$tmp"/mmdebstrap.* "$tmp/source.tar" "$tmp/command" "$tmp/base.tar" "$tmp/output" "$base.new"

if [ ! -e "$base" ]; then
    mirror=$(debianMirror) || exit 1
    echo "debian-root.sh: making a minimal Debian $suite root from $mirror in $base"
    # The root's own device nodes are made anew in each check.
    option=$(suiteAptOption "$suite")
    if ! (alone mmdebstrap --quiet --variant=minbase ${option:+"--aptopt=$option"} "$suite" "$tmp/base.tar" "$mirror") ||
        ! mmtarfilter --path-exclude='/dev/*' <"$tmp/base.tar" >"$base.new"; then
        rm -f "$tmp/base.tar" "$base.new"
        exit 1
    fi
    rm -f "$tmp/base.tar"
    mv "$base.new" "$base"
fi

# The check: a fresh root unpacked from the kept one, the checkout in it,
# the command run there (the hooks in scripts/root-hooks), then thrown
# away.  What it prints is shown and kept in the log.
sourceTarWithout "$roots" >"$tmp/source.tar"
if [ $# -gt 0 ]; then printf '%s\0' "$@"; else printf '%s\0' sh tests/clean-root.sh; fi >"$tmp/command"
mkfifo "$tmp/output"
tee "$log" <"$tmp/output" &
shown=$!
alone env VALUEFILES_BASE="$base" VALUEFILES_ARCHIVES="$archives" VALUEFILES_SOURCE="$tmp/source.tar" \
    VALUEFILES_COMMAND="$tmp/command" mmdebstrap --quiet --variant=custom --skip=update --hook-directory="$PWD/scripts/root-hooks" "$suite" /dev/null \
    >"$tmp/output" 2>&1 </dev/null &
inside=$!
# unshare holds SIGTERM back for its child: only SIGKILL ends it, and its
# child with it (--kill-child), and with that the namespace.
trap 'kill -KILL "$inside" 2>/dev/null; exit 130' INT TERM HUP
status=0
wait "$inside" || status=$?
trap - INT TERM HUP
wait "$shown"
rm -f "$tmp/output" "$tmp/source.tar" "$tmp/command"
[ "$status" -eq 0 ] || exit 1
# Each skipped test is named with its reason above, inside the check.
if [ $# -eq 0 ] && grep -q -e '\*\*\*Skipped' "$log"; then
    echo "debian-root.sh: tests were skipped on Debian $suite (the log: $log)" >&2
    exit 1
fi
