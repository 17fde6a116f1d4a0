#!/bin/sh
# The package the Debian way (scripts/debian-package.sh) where the only
# user is root, as on CI's machine: it runs as sbuild, the user that older
# sbuild packages make for builds (made here in a clean root where the
# package makes none; sbuild's unshare mode makes the user's
# name its builder in the root, which fails for a name the root has of its
# own, such as nobody), from a copy of the source that it owns, with
# subordinate ids that only a mount namespace of its own sees
# (/etc/subuid and /etc/subgid bound over there): nothing of the machine
# changes.  The copy is the source as git lists it, or all of it where
# there is no git.  Needs root and sbuild (scripts/setup.sh debian).
# Usage: tests/debian-way.sh [SUITE]
set -eu
cd "$(dirname "$0")/.."
# shellcheck source=scripts/lib/checkout.sh
. scripts/lib/checkout.sh
# Newer sbuild packages make no user of their own: in a root made for
# checks, this script makes it.
if ! id sbuild >/dev/null 2>&1; then
    if [ ! -e /etc/valuefiles-clean-root ]; then
        echo "debian-way.sh: there is no user sbuild (scripts/setup.sh debian installs sbuild, whose older packages make it); without it, run this in a clean root: sudo scripts/debian-root.sh SUITE sh tests/debian-way.sh SUITE" >&2
        exit 1
    fi
    useradd --system --user-group --no-create-home --home-dir /nonexistent --shell /usr/sbin/nologin sbuild
fi
scratch=$(mktemp -d)
trap 'rm -rf --one-file-system "$scratch"' EXIT
chmod 0755 "$scratch"
mkdir "$scratch/clone"
sourceTar | tar -xf - -C "$scratch/clone"
mkdir "$scratch/home"
chown -R sbuild "$scratch/clone" "$scratch/home"
echo sbuild:100000:65536 >"$scratch/ids"
# shellcheck disable=SC2016  # expanded by the inner shell
unshare --mount --propagation private sh -euc '
    mount --bind "$1/ids" /etc/subuid
    mount --bind "$1/ids" /etc/subgid
    exec setpriv --reuid=sbuild --regid="$(id -g sbuild)" --clear-groups \
        env HOME="$1/home" sh "$1/clone/scripts/debian-package.sh" "$2"' sh "$scratch" "${1:-trixie}"
