#!/bin/sh
# Checks the project in a clean root of a Debian suite (trixie by default;
# testing on demand), made by mmdebstrap in its unshare mode, as the
# ordinary user who runs this, from the Debian archive that this machine's
# apt uses: nothing of the machine is mounted, changed or owned by root.
# A minimal root of the suite is kept as a tarball, ROOTS/SUITE.tar (ROOTS:
# $XDG_CACHE_HOME/valuefiles, or ~/.cache/valuefiles, by default; a
# relative one is the caller's), and the packages that checks installed in
# ROOTS/SUITE-archives.  Each check runs in a throwaway root unpacked from
# them by the hooks in scripts/root-hooks, with the checkout in /src as git
# lists it (without git, whole), entered by scripts/enter-root.sh (so that
# user namespaces may be made there: the Debian way runs there too).
# There, as the root's root, it runs COMMAND in /src, or by default
# tests/clean-root.sh (the README's set-up and test commands, lint,
# riscv64, every test run but the ones a user namespace cannot give).
#
# Whatever ends the script (Ctrl-C, SIGTERM, SIGKILL, a crash), nothing of
# a check or of the making of a kept root stays running.  Runs in one
# ROOTS take their turns, saying so.  What is made there has modes that no
# umask widens, and a ROOTS that others may write to is refused: its
# tarballs are run.  Needs subordinate ids and sudo scripts/setup.sh debian.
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
# shellcheck source=scripts/lib/suites.sh
. scripts/lib/suites.sh
# shellcheck source=scripts/lib/archive.sh
. scripts/lib/archive.sh
# shellcheck source=scripts/lib/outdir.sh
. scripts/lib/outdir.sh
# shellcheck source=scripts/lib/checkout.sh
. scripts/lib/checkout.sh
# shellcheck source=scripts/lib/subids.sh
. scripts/lib/subids.sh
# shellcheck source=scripts/lib/leftroots.sh
. scripts/lib/leftroots.sh

# A Debian suite's name, before anything else.
debianSuite "$suite" || exit 2
refuseWithoutSubordinateIds
missing=
for tool in mmdebstrap mmtarfilter newuidmap /usr/share/distro-info/debian.csv; do
    command -v "$tool" >/dev/null 2>&1 || [ -e "$tool" ] || missing="$missing ${tool##*/}"
done
if [ -n "$missing" ]; then
    echo "debian-root.sh needs:$missing (sudo scripts/setup.sh debian installs them)" >&2
    exit 1
fi

roots=$(callersPath "${ROOTS:-${XDG_CACHE_HOME:-$HOME/.cache}/valuefiles}" "$caller")
base=$roots/$suite.tar
archives=$roots/$suite-archives
log=$roots/$suite-check.log
tmp=$roots/tmp
mkdir -p "$roots"
# Anyone else who may write to ROOTS could put a tarball there that the
# next check unpacks and runs.
open=$(find "$roots" -maxdepth 1 \( -perm /022 -o ! -user "$(id -u)" \) ! -type l -printf '  %p\n'
    find "$roots" -mindepth 2 -maxdepth 2 -perm /022 ! -type l -printf '  %p\n')
if [ -n "$open" ]; then
    printf 'debian-root.sh: %s holds what others than %s may change; nothing is run from it:\n%s\n' "$roots" "$(id -un)" "$open" >&2
    exit 1
fi
mkdir -p "$tmp"
exec 9>"$roots/lock"
if ! flock -n 9; then
    echo "debian-root.sh: another check is running in $roots; waiting for it"
    flock 9
fi
# What a run that was killed left behind, its keeper (below) killed too;
# the rest is the user's own.
clearLeftRoots "$tmp"
rm -rf --one-file-system "$tmp"
mkdir "$tmp"

# mmdebstrap runs in a session of its own, under a keeper in another
# session with a watcher beside it.  The watcher ends mmdebstrap's process
# group once this script is gone, whatever ended it (SIGKILL too, to the
# script alone or to its group): it reads the FIFO ROOTS/tmp/alive, whose
# only writer is this script, so that the kernel says when.  The group
# holds the first process of mmdebstrap's PID namespace, whose end ends
# every other there.  Once mmdebstrap's session is gone, the keeper ends
# its group for good and removes the temporary roots that it left in
# ROOTS/tmp, which the user could not; it holds the lock and this
# script's output (descriptor 6) until then, so that the next run and
# whoever reads the output wait for it.  mmdebstrap gets no descriptor
# from 3 to 8, which its pipes take: apt's shell (dash) names none past 9.
mkfifo "$tmp/alive"
exec 7<>"$tmp/alive" 6>&1
# shellcheck disable=SC2016  # expanded by the keeper's shell
alone() {
    exec setsid --wait sh -c '
        tmp=$1
        shift
        setsid --wait env TMPDIR="$tmp" "$@" 3>&- 4>&- 5>&- 6>&- 8<&- &
        command=$!
        # Nothing of the keeper'\''s own is shown: what it would say of its
        # command (dash reports one killed) could stop it at a closed pipe.
        exec </dev/null >/dev/null 2>&1
        { read -r _ <&8 || :; kill -s KILL -- "-$command"; } &
        watcher=$!
        status=0
        wait "$command" || status=$?
        kill -s KILL "$watcher" || :
        kill -s KILL -- "-$command" || :
        . scripts/lib/leftroots.sh
        clearLeftRoots "$tmp" || :
        exit "$status"' sh "$tmp" "$@" 8<"$tmp/alive" 3>&- 4>&- 5>&- 7>&-
}
# alone COMMAND... as this script's child; fails as it fails.  A signal
# that ends this script ends it too, through the watcher.
watched() {
    alone "$@" &
    running=$!
    trap 'exit 130' INT TERM HUP
    status=0
    wait "$running" || status=$?
    trap - INT TERM HUP
    return "$status"
}

if [ ! -e "$base" ]; then
    mirror=$(debianMirror) || exit 1
    echo "debian-root.sh: making a minimal Debian $suite root from $mirror in $base"
    # The root's own device nodes are made anew in each check.
    option=$(suiteAptOption "$suite")
    if ! watched mmdebstrap --quiet --mode=unshare --variant=minbase ${option:+"--aptopt=$option"} \
        "$suite" "$tmp/base.tar" "$mirror" ||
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
mkdir -p "$archives"
sourceTarWithout "$roots" >"$tmp/source.tar"
if [ $# -gt 0 ]; then printf '%s\0' "$@"; else printf '%s\0' sh tests/clean-root.sh; fi >"$tmp/command"
mkfifo "$tmp/output"
tee "$log" <"$tmp/output" 7>&- &
shown=$!
status=0
watched env VALUEFILES_BASE="$base" VALUEFILES_ARCHIVES="$archives" VALUEFILES_SOURCE="$tmp/source.tar" \
    VALUEFILES_COMMAND="$tmp/command" mmdebstrap --quiet --mode=unshare --variant=custom --skip=update \
    --hook-directory="$PWD/scripts/root-hooks" "$suite" /dev/null \
    >"$tmp/output" 2>&1 </dev/null || status=$?
wait "$shown"
exec 7>&- 6>&-
rm -f "$tmp/output" "$tmp/source.tar" "$tmp/command" "$tmp/alive"
[ "$status" -eq 0 ] || exit 1
