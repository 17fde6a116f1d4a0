#!/bin/sh
# Checks the project in a clean root of a Debian suite (trixie by default;
# testing on demand), made by mmdebstrap from the Debian archive that this
# machine's apt uses.  A minimal root of the suite is kept as a tarball,
# ROOTS/SUITE.tar (ROOTS: /var/cache/valuefiles by default; a relative
# one is the caller's), and the
# packages that checks installed in ROOTS/SUITE-archives; each check runs
# in a throwaway root unpacked from them, which mmdebstrap removes
# afterwards, entered by scripts/enter-root.sh (so that user namespaces may
# be made there: the Debian way runs there too).  The checkout goes in as git lists it (without git, whole),
# in /src.  There, as root, it runs the README's set-up and test commands,
# lint and the whole suite on riscv64 (glibc and musl), or COMMAND instead
# (in /src); every test must run: a skipped one fails the check.
#
# The run, and the making of a kept root, live in a mount and process
# namespace of their own, whose first process ends every other and ends
# with this script: whatever ends it (Ctrl-C, SIGTERM, SIGKILL, a crash),
# nothing stays mounted or running.  Runs in one ROOTS take their turns,
# saying so.  What is made there has modes that no umask widens, and a
# ROOTS that others may write to is refused: its tarballs are run as root.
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
roots=$(callersPath "${ROOTS:-/var/cache/valuefiles}" "$caller")
base=$roots/$suite.tar
archives=$roots/$suite-archives
log=$roots/$suite-check.log
tmp=$roots/debian-root-tmp

# Inside the namespaces: the root, the checkout, the check, one mmdebstrap
# run; its temporary root lives in ROOTS/debian-root-tmp.
if [ "${DEBIAN_ROOT_INSIDE:-}" = "$suite" ]; then
    source=$(mktemp "$tmp/src.XXXXXX")
    # shellcheck source=scripts/lib/checkout.sh
    . scripts/lib/checkout.sh
    sourceTarWithout "$roots" >"$source"
    if [ $# -gt 0 ]; then
        # shellcheck disable=SC2016  # expanded inside the root
        check='cd /src && exec "$@"'
        ci=
    else
        # shellcheck disable=SC2016  # expanded inside the root
        check='cd /src
            . /etc/os-release
            echo "== $PRETTY_NAME"
            scripts/setup.sh
            cmake --workflow --preset test
            scripts/setup.sh ci
            scripts/lint.sh build/test
            scripts/setup.sh cross riscv64 riscv64-musl
            scripts/cross.sh riscv64 riscv64-musl'
        ci=CI=true
    fi
    # COMMAND's words, each quoted for the hook's shell.
    words=
    for word in "$@"; do
        words="$words '$(printf '%s' "$word" | sed "s/'/'\\\\''/g")'"
    done
    # What a booted system has and a bare root lacks: /dev/fuse; /etc/mtab,
    # which FUSE's mount helper reads to let a user unmount; terminals that
    # their user can open (mmdebstrap 1.3's devpts gives every one to uid
    # 5: an instance of the usual options goes over it, and off again
    # before mmdebstrap unmounts its own).  The root is marked as one made for checks: the scripts that
    # change a system (users, packages) run only where they find the mark.
    # shellcheck disable=SC2016  # $1: the root, to the hook
    prepare='mknod -m 0666 "$1/dev/fuse" c 10 229 &&
        { [ -e "$1/etc/mtab" ] || ln -s ../proc/self/mounts "$1/etc/mtab"; } &&
        mount -t devpts -o newinstance,gid=5,mode=620,ptmxmode=666 devpts "$1/dev/pts" &&
        touch "$1/etc/valuefiles-clean-root" && mkdir "$1/src"'

    # shellcheck disable=SC2016  # $1: the root, to the hooks
    TMPDIR=$tmp exec mmdebstrap --quiet --variant=custom --skip=update \
        --setup-hook="tar-in '$base' /" \
        --setup-hook="mkdir -p '$archives' \"\$1/var/cache/apt/archives\"" \
        --setup-hook="sync-in '$archives' /var/cache/apt/archives" \
        --customize-hook="$prepare" \
        --customize-hook="tar-in '$source' /src" \
        --customize-hook="'$PWD/scripts/enter-root.sh' \"\$1\" /usr/bin/env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin HOME=/root LANG=C.UTF-8 $ci sh -euc '$check' sh$words" \
        --customize-hook="sync-out /var/cache/apt/archives '$archives'" \
        --customize-hook='umount "$1/dev/pts"' \
        "$suite" /dev/null
fi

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
# What a check that was killed left behind: mmdebstrap's root and the
# copy of the checkout (no mount can remain: the namespace went with it).
rm -rf --one-file-system "$tmp"/mmdebstrap.* "$tmp"/src.* "$tmp/base.tar" "$tmp/output" "$base.new"

if [ ! -e "$base" ]; then
    mirror=$(debianMirror) || exit 1
    echo "debian-root.sh: making a minimal Debian $suite root from $mirror in $base"
    # The root's own device nodes are made anew in each check.
    option=$(suiteAptOption "$suite")
    # In namespaces of its own, which end with this script, so that its
    # mounts never outlive it.
    if ! TMPDIR=$tmp setpriv --pdeathsig KILL unshare --mount --propagation private --pid --fork --kill-child \
        mmdebstrap --quiet --variant=minbase ${option:+"--aptopt=$option"} "$suite" "$tmp/base.tar" "$mirror" ||
        ! mmtarfilter --path-exclude='/dev/*' <"$tmp/base.tar" >"$base.new"; then
        rm -f "$tmp/base.tar" "$base.new"
        exit 1
    fi
    rm -f "$tmp/base.tar"
    mv "$base.new" "$base"
fi

# The check, shown and kept in the log; a signal that ends this script
# ends the check's namespace, and with it everything in it.
rm -f "$tmp/output"
mkfifo "$tmp/output"
tee "$log" <"$tmp/output" &
shown=$!
ROOTS=$roots DEBIAN_ROOT_INSIDE=$suite setpriv --pdeathsig KILL \
    unshare --mount --pid --fork --kill-child sh scripts/debian-root.sh "$suite" "$@" \
    >"$tmp/output" 2>&1 </dev/null &
inside=$!
# unshare holds SIGTERM back for its child: only SIGKILL ends it, and its
# child with it (--kill-child), and with that the namespace.
trap 'kill -KILL "$inside" 2>/dev/null; exit 130' INT TERM HUP
status=0
wait "$inside" || status=$?
trap - INT TERM HUP
wait "$shown"
rm -f "$tmp/output" "$tmp"/src.*
[ "$status" -eq 0 ] || exit 1
# Each skipped test is named with its reason above, inside the check.
if [ $# -eq 0 ] && grep -q -e '\*\*\*Skipped' "$log"; then
    echo "debian-root.sh: tests were skipped on Debian $suite (the log: $log)" >&2
    exit 1
fi
