#!/bin/sh
# Installs Debian packages, non-interactively and without recommends, with
# sudo where not run as root.  Another apt or dpkg at work (a new machine's
# automatic updates, a second set-up) is waited for, up to 20 minutes,
# instead of failing on its lock.
# Usage: apt-install.sh PACKAGE...
set -eu
[ $# -gt 0 ] || { echo "usage: apt-install.sh PACKAGE..." >&2; exit 2; }
as_root=
if [ "$(id -u)" -ne 0 ]; then
    if ! command -v sudo >/dev/null 2>&1; then
        echo "installing $* needs root: run this as root" >&2
        exit 1
    fi
    as_root=sudo
fi
apt() {
    $as_root env DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=1200 "$@"
}
# The package lists' lock is not covered by that timeout on every apt: the
# update is tried again while another apt holds it.
tries=0
until apt -q update; do
    tries=$((tries + 1))
    [ "$tries" -lt 240 ] || exit 1
    echo "apt-install.sh: waiting for another apt or dpkg to finish" >&2
    sleep 5
done
apt install -y --no-install-recommends "$@"
