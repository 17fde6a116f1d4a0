#!/bin/sh
# Checks the project in a clean root of a Debian suite (trixie by default;
# testing on demand), made with debootstrap from the Debian mirror that
# this machine's apt uses.  The root is kept for the next check in
# ROOTS/SUITE (ROOTS: /var/cache/valuefiles by default), outside the
# checkout, with a copy of it as debootstrap left it; with FRESH=1 the run
# works in a throwaway root made from that copy instead, which nothing
# has been installed in.  The checkout is copied into the root as it
# stands, in /src.  There, as root, it runs the README's set-up and test
# commands, lint and the whole suite on riscv64 (glibc and musl), or COMMAND instead (in
# /src); every test must run: a skipped one fails the check.
#
# Every mount lives in a mount namespace of this run's own, with a process
# namespace whose first process ends every other: whatever ends the run
# (Ctrl-C, SIGTERM, SIGKILL, a crash), nothing stays mounted, and no
# removal reaches into a mounted file system.  Needs root (debootstrap,
# chroot and mounts).
# Usage: debian-root.sh [SUITE [COMMAND...]]
set -eu
cd "$(dirname "$0")/.."
suite=${1:-trixie}
[ $# -eq 0 ] || shift
roots=${ROOTS:-/var/cache/valuefiles}
stage=$roots/$suite
root=$stage/root
[ "${FRESH:-}" != 1 ] || root=$stage/fresh

if [ "$(id -u)" -ne 0 ]; then
    echo "debian-root.sh needs root (debootstrap, chroot, mounts): sudo scripts/debian-root.sh $suite" >&2
    exit 1
fi

# Inside the namespaces: the kernel's file systems, the copy of the
# checkout, the check.
if [ "${DEBIAN_ROOT_INSIDE:-}" = "$root" ]; then
    mount --make-rprivate /
    mount -t proc proc "$root/proc"
    mount -t sysfs sysfs "$root/sys"
    mount --rbind /dev "$root/dev"
    cp /etc/resolv.conf "$root/etc/resolv.conf"
    rm -rf --one-file-system "$root/src"
    mkdir "$root/src"
    git ls-files -z --cached --others --exclude-standard | tar --null -T - -cf - | tar -xf - -C "$root/src"
    if [ $# -gt 0 ]; then
        # shellcheck disable=SC2016  # expanded inside the root
        exec chroot "$root" /usr/bin/env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin HOME=/root LANG=C.UTF-8 \
            sh -c 'cd /src && exec "$@"' sh "$@"
    fi
    # shellcheck disable=SC2016  # expanded inside the root
    exec chroot "$root" /usr/bin/env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin HOME=/root LANG=C.UTF-8 CI=true sh -euc '
        cd /src
        . /etc/os-release
        echo "== $PRETTY_NAME"
        scripts/setup.sh
        cmake --workflow --preset test
        scripts/setup.sh ci
        scripts/lint.sh build/test
        scripts/setup.sh cross riscv64 riscv64-musl
        scripts/cross.sh riscv64 riscv64-musl
    '
fi

# Whatever is mounted under dir, as the kernel lists it.
mountedUnder() {
    findmnt -rn -o TARGET | grep -F -e "$1/" -e "$1" || true
}

# The mirror of this machine's own sources, in either form apt reads.
mirror=$(sed -n 's/^URIs: *\([^ ]*\).*/\1/p; s/^deb \(\[[^]]*\] \)\{0,1\}\([^ ]*\) .*/\2/p' \
    /etc/apt/sources.list.d/*.sources /etc/apt/sources.list 2>/dev/null | grep -v -e security -e '^$' | head -n 1)
[ -n "$mirror" ] || { echo "debian-root.sh: no Debian mirror in this machine's apt sources" >&2; exit 1; }

if [ ! -e "$stage/complete" ] || [ ! -e "$stage/pristine.tar" ]; then
    command -v debootstrap >/dev/null 2>&1 || scripts/apt-install.sh debootstrap
    if [ -n "$(mountedUnder "$stage")" ]; then
        echo "debian-root.sh: $stage has file systems mounted under it; it is not removed:" >&2
        mountedUnder "$stage" >&2
        exit 1
    fi
    rm -rf --one-file-system "$stage"
    mkdir -p "$stage/root"
    # debootstrap names the suites it knows; any newer one is made as sid is.
    script=
    [ -e "/usr/share/debootstrap/scripts/$suite" ] || script=/usr/share/debootstrap/scripts/sid
    echo "debian-root.sh: making a Debian $suite root from $mirror in $stage/root"
    # shellcheck disable=SC2086  # no script: no word
    debootstrap --variant=minbase "$suite" "$stage/root" "$mirror" $script >"$stage/debootstrap.log" 2>&1 ||
        { tail -n 20 "$stage/debootstrap.log" >&2; exit 1; }
    # A suite that changes every day may be served with a Release file that
    # has just expired: inside this throwaway root alone, that is accepted.
    case $suite in
    testing | forky | sid | unstable)
        echo 'Acquire::Check-Valid-Until "false";' >"$stage/root/etc/apt/apt.conf.d/99valid-until" ;;
    esac
    tar -C "$stage/root" -cf "$stage/pristine.tar" .
    touch "$stage/complete"
fi
if [ "${FRESH:-}" = 1 ]; then
    if [ -n "$(mountedUnder "$root")" ]; then
        echo "debian-root.sh: $root has file systems mounted under it; it is not removed" >&2
        exit 1
    fi
    rm -rf --one-file-system "$root"
    mkdir "$root"
    tar -C "$root" -xf "$stage/pristine.tar"
fi

log=$stage/check.log
{
    DEBIAN_ROOT_INSIDE=$root unshare --mount --pid --fork --kill-child sh scripts/debian-root.sh "$suite" "$@" 2>&1 </dev/null &&
        status=0 || status=$?
    echo "$status" >"$stage/status"
} | tee "$log"
[ "$(cat "$stage/status")" -eq 0 ] || exit 1
if [ $# -eq 0 ] && grep -q -e '\*\*\*Skipped' "$log"; then
    echo "debian-root.sh: tests were skipped on Debian $suite" >&2
    exit 1
fi
