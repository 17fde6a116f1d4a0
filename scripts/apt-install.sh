#!/bin/sh
# Installs Debian packages, non-interactively and without recommends, with
# sudo where not run as root.  Only another apt or dpkg that really holds
# one of their locks is waited for (apt names it); any other failure of
# apt, a broken or stale source among them, ends the install at once with
# apt's own lines and the sources that failed.  With --update it only
# reads the lists again (after an architecture is added, say).
# Usage: apt-install.sh PACKAGE... | --update
# APT_OPTIONS: more options for apt-get, one word each (the tests point
# apt at a source list and lists of their own with it).
set -eu
# shellcheck source=scripts/lib/usage.sh
. "$(dirname "$0")/lib/usage.sh"
answerUsage --update -- "$@"
[ $# -gt 0 ] || { echo "usage: apt-install.sh PACKAGE... | --update" >&2; exit 2; }
as_root=
if [ "$(id -u)" -ne 0 ]; then
    if ! command -v sudo >/dev/null 2>&1; then
        echo "installing $* needs root: run this as root" >&2
        exit 1
    fi
    as_root=sudo
fi
log=$(mktemp)
status=$(mktemp)
trap 'rm -f "$log" "$status"' EXIT

# apt-get "$@", its lines shown as they come and kept for what is read in
# them: apt's own, in the C locale, whatever the user's.  apt waits itself
# for dpkg's lock, and says so while it waits; while another apt holds the
# lists' lock, apt fails with "E: Could not get lock ... It is held by
# process N (NAME)": that process is waited for, and the command tried
# again.  Any other failure is final.
apt() {
    while :; do
        # shellcheck disable=SC2086  # one word per option
        {
            if $as_root env DEBIAN_FRONTEND=noninteractive LC_ALL=C apt-get -q -o DPkg::Lock::Timeout=1200 \
                ${APT_OPTIONS:-} "$@" 2>&1; then
                echo 0 >"$status"
            else
                echo $? >"$status"
            fi
        } | tee "$log"
        [ "$(cat "$status")" -ne 0 ] || return 0
        if ! grep -q '^E: Could not get lock' "$log"; then
            grep -E '^(E|W): .*(https?|file|cdrom|mirror[+a-z]*):' "$log" |
                sed '1s/^/apt-install.sh: these sources failed:\n/' >&2 || true
            echo "apt-install.sh: apt-get $1 failed: apt's own lines are above" >&2
            return 1
        fi
        holder=$(sed -n 's/^E: Could not get lock .* held by process \([0-9][0-9]*\).*/\1/p' "$log" | head -n 1)
        if [ -n "$holder" ]; then
            echo "apt-install.sh: waiting for process $holder ($(cat "/proc/$holder/comm" 2>/dev/null || echo gone)), which holds apt's lock" >&2
            while kill -0 "$holder" 2>/dev/null; do
                sleep 1
            done
        else
            # Held by a process that apt cannot name (another namespace's).
            echo "apt-install.sh: apt's lock is held by a process it cannot name; trying again in a second" >&2
            sleep 1
        fi
    done
}
apt update
[ "$1" = --update ] || apt install -y --no-install-recommends "$@"
