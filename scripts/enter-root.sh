#!/bin/bash
# Runs COMMAND with ROOT as the root of a mount namespace of its own,
# entered by pivot_root rather than by chroot: a process that is chrooted
# may not make a user namespace, and the checks there (sbuild's and
# autopkgtest's unshare modes) do, with a /proc of their own that they may
# write their id maps to (the root's is read-only).  ROOT's own mounts come
# along; nothing of the machine's file system stays in reach, and COMMAND
# gets no descriptor but 0, 1 and 2 (mmdebstrap's own would push the
# numbers of a nested mmdebstrap's pipes past what dash can name).
# Used by debian-root.sh's hooks, as the root of its user namespace.
# Usage: enter-root.sh ROOT COMMAND...
set -eu
# shellcheck source=scripts/lib/usage.sh
. "$(dirname "$0")/lib/usage.sh"
answerUsage -- "${1:-}"
[ $# -gt 1 ] || { usageLines >&2; exit 2; }
# shellcheck disable=SC2016  # expanded by the inner shell
exec unshare --mount --propagation private bash -euc '
    mount --rbind "$1" "$1"
    cd "$1"
    mkdir .valuefiles-old-root
    pivot_root . .valuefiles-old-root
    umount -l /.valuefiles-old-root
    rmdir /.valuefiles-old-root
    mount -t proc -o nosuid,nodev,noexec proc /proc
    shift
    cd /
    for fd in $(ls /proc/$$/fd); do
        [ "$fd" -le 2 ] || eval "exec $fd>&-"
    done
    exec "$@"' bash "$@"
