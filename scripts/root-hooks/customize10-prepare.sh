#!/bin/sh
# What a booted system has and a bare root lacks: a place for /dev/fuse;
# /etc/mtab, which FUSE's mount helper reads to let a user unmount;
# /etc/hosts as the installer writes it, so that the machine's name
# resolves (sbuild asks for it).  The root is marked as one made for
# checks: the scripts that change a system (users, packages) run only
# where they find the mark.  Then the checkout, in /src, the root's.
set -eu
# shellcheck source=scripts/lib/hooks.sh
. "$(dirname "$0")/../lib/hooks.sh"
touch "$1/dev/fuse"
[ -e "$1/etc/mtab" ] || ln -s ../proc/self/mounts "$1/etc/mtab"
[ -e "$1/etc/hosts" ] || printf '127.0.0.1\tlocalhost\n127.0.1.1\t%s\n' "$(hostname)" >"$1/etc/hosts"
touch "$1/etc/valuefiles-clean-root"
mkdir "$1/src"
special "$1" tar-in "$VALUEFILES_SOURCE" /src
# The checkout is the root's own, as a user's checkout is the user's.
chown -R 0:0 "$1/src"
