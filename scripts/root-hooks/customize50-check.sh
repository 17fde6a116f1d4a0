#!/bin/sh
# The check: the command whose words $VALUEFILES_COMMAND holds, each ended
# by a NUL, run in /src of the root $1 with a clean environment.  For the
# command's time, and off again whatever its end (before mmdebstrap
# unmounts its own), the machine's /dev/fuse, where it has one, is bound
# in (a user namespace may not make a device), and its terminals are ones
# their user can open (mmdebstrap 1.3's devpts gives every one to uid 5:
# an instance of the usual options goes over it).
set -eu
[ ! -c /dev/fuse ] || mount --bind /dev/fuse "$1/dev/fuse"
mount -t devpts -o newinstance,gid=5,mode=620,ptmxmode=666 devpts "$1/dev/pts"
status=0
# shellcheck disable=SC2016  # expanded by the shell inside the root
xargs -0 -x -a "$VALUEFILES_COMMAND" "$(dirname "$0")/../enter-root.sh" "$1" \
    /usr/bin/env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin HOME=/root LANG=C.UTF-8 \
    sh -euc 'cd /src && exec "$@"' sh || status=$?
umount "$1/dev/pts"
[ ! -c /dev/fuse ] || umount "$1/dev/fuse"
exit "$status"
