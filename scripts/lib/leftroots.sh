# shellcheck shell=sh
# Sourced by debian-root.sh, and by the keeper of its mmdebstrap runs.

# Removes what a killed mmdebstrap left in directory $1: its temporary
# roots, whose files belong to subordinate ids (a user namespace where
# they are the root's, mmdebstrap's own, empties them), and its other
# files.  Needs the roots' lock.
clearLeftRoots() {
    for left in "$1"/mmdebstrap.*; do
        [ -e "$left" ] || continue
        if [ "$(stat -c %u "$left")" != "$(id -u)" ]; then
            mmdebstrap --unshare-helper find "$left" -xdev -mindepth 1 -delete
        fi
        rm -rf --one-file-system "$left"
    done
}
