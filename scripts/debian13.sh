#!/bin/sh
# Checks the project on Debian 13 from a machine of another release: makes
# a minimal Debian 13 root with debootstrap, from the Debian mirror that
# this machine's apt uses (kept in build/debian13/root and reused), copies
# the checkout into it and runs there, as root, the README's set-up and
# test commands, lint, and the whole suite on riscv64.  Every test must
# run: a skipped one fails the check.  Needs root (chroot and mounts).
# Usage: debian13.sh
set -eu
cd "$(dirname "$0")/.."
top=$PWD
stage=$top/build/debian13
root=$stage/root

# The mirror of this machine's own sources, in either form apt reads.
mirror=$(sed -n 's/^URIs: *\([^ ]*\).*/\1/p; s/^deb \(\[[^]]*\] \)\{0,1\}\([^ ]*\) .*/\2/p' \
    /etc/apt/sources.list.d/*.sources /etc/apt/sources.list 2>/dev/null | grep -v -e security -e '^$' | head -n 1)
[ -n "$mirror" ] || { echo "debian13.sh: no Debian mirror in this machine's apt sources" >&2; exit 1; }

if [ ! -e "$stage/complete" ]; then
    command -v debootstrap >/dev/null 2>&1 || scripts/apt-install.sh debootstrap
    rm -rf "$stage"
    mkdir -p "$root"
    echo "debian13.sh: making a Debian 13 root from $mirror"
    debootstrap --variant=minbase trixie "$root" "$mirror" >"$stage/debootstrap.log" 2>&1 ||
        { tail -n 20 "$stage/debootstrap.log" >&2; exit 1; }
    touch "$stage/complete"
fi

# The kernel's file systems, given back however the check ends.
unmount() {
    for dir in dev sys proc; do
        umount -R -l "$root/$dir" 2>/dev/null || true
    done
}
trap unmount EXIT
mount -t proc proc "$root/proc"
mount -t sysfs sysfs "$root/sys"
mount --rbind /dev "$root/dev"
mount --make-rslave "$root/dev"
cp /etc/resolv.conf "$root/etc/resolv.conf"

# The checkout as it stands, tracked and new files alike.
rm -rf "$root/src"
mkdir "$root/src"
git ls-files -z --cached --others --exclude-standard | tar --null -T - -cf - | tar -xf - -C "$root/src"

log=$stage/check.log
{
    # shellcheck disable=SC2016  # expanded inside the root
    chroot "$root" /usr/bin/env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin HOME=/root LANG=C.UTF-8 CI=true sh -euc '
        cd /src
        . /etc/os-release
        echo "== $PRETTY_NAME"
        scripts/setup.sh
        cmake --workflow --preset test
        scripts/setup.sh ci
        scripts/lint.sh build/test
        scripts/cross.sh riscv64
    ' 2>&1 </dev/null && status=0 || status=$?
    echo "$status" >"$stage/status"
} | tee "$log"
[ "$(cat "$stage/status")" -eq 0 ] || exit 1
if grep -q -e '\*\*\*Skipped' "$log"; then
    echo "debian13.sh: tests were skipped on Debian 13" >&2
    exit 1
fi
