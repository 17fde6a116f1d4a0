#!/bin/sh
# scripts/apt-install.sh tells the truth: a broken source fails at once,
# with apt's line naming it; a lock that another process holds is waited
# for, naming the holder, in any locale of the user's, and the install goes
# on once it is let go; after a wait for dpkg's lock, a failure of another
# kind is final at once.  apt works on a package list, a source and a dpkg
# state of the test's own, so nothing of the machine's apt changes.  Needs
# root (apt-get install does) and the locale sources (package locales).
# Usage: tests/apt-install.sh
set -eu
cd "$(dirname "$0")/.."
scratch=$(mktemp -d)
trap 'rm -rf --one-file-system "$scratch"' EXIT
mkdir "$scratch/repo" "$scratch/lists" "$scratch/lists/partial" "$scratch/dpkg" "$scratch/dpkg/updates"
: >"$scratch/repo/Packages"
: >"$scratch/dpkg/status"
options="-o Dir::Etc::SourceParts=$scratch/none -o Dir::State::Lists=$scratch/lists"
echo "deb [trusted=yes] file:$scratch/missing ./" >"$scratch/broken.list"
echo "deb [trusted=yes] file:$scratch/repo ./" >"$scratch/good.list"

fail() {
    cat "$scratch/err" >&2
    echo "$1" >&2
    exit 1
}

# A source that is not there.
if APT_OPTIONS="$options -o Dir::Etc::SourceList=$scratch/broken.list" \
    scripts/apt-install.sh dpkg >/dev/null 2>"$scratch/err"; then
    fail "apt-install.sh succeeded with a broken source"
fi
if ! grep -q "these sources failed" "$scratch/err" || ! grep -q "$scratch/missing" "$scratch/err"; then
    fail "apt-install.sh did not name the broken source"
fi
echo "a broken source fails at once, named"

# Holds the lock file $1 until the test lets go: says "held" into FIFO
# $scratch/said, keeps the lock until FIFO $scratch/release ends.
holdLock() {
    rm -f "$scratch/release" "$scratch/said"
    mkfifo "$scratch/release" "$scratch/said"
    python3 -c '
import fcntl, os, sys
fd = os.open(sys.argv[1], os.O_RDWR | os.O_CREAT, 0o640)
fcntl.lockf(fd, fcntl.LOCK_EX)
print("held", flush=True)
sys.stdin.read()
' "$1" <"$scratch/release" >"$scratch/said" &
    exec 3>"$scratch/release"
    read -r held <"$scratch/said"
    [ "$held" = held ]
}

# The lists' lock held by another process, for a user of locale $1 (LOCPATH
# $2): the installer says that it waits for the holder; then the holder
# lets go, and the install goes on.
heldListsLock() {
    holdLock "$scratch/lists/lock"
    rm -f "$scratch/errors"
    mkfifo "$scratch/errors"
    LC_ALL=$1 LOCPATH=$2 APT_OPTIONS="$options -o Dir::Etc::SourceList=$scratch/good.list" \
        scripts/apt-install.sh dpkg >/dev/null 2>"$scratch/errors" 3>&- &
    installer=$!
    exec 4<"$scratch/errors"
    said=
    while IFS= read -r line <&4; do
        case $line in *"waiting for process"*) said=$line; break ;; esac
    done
    [ -n "$said" ] || { echo "apt-install.sh did not wait for the lock ($1)" >&2; exit 1; }
    echo "$said"
    exec 3>&-
    cat <&4 >/dev/null
    exec 4<&-
    wait "$installer"
    echo "a held lock is waited for in locale $1, and the install goes on once it is let go"
}
heldListsLock C ""
# A German user's: apt's lines would be German, but those the script reads
# are the C locale's.
mkdir "$scratch/locales"
localedef -i de_DE -f UTF-8 "$scratch/locales/de_DE.UTF-8"
heldListsLock de_DE.UTF-8 "$scratch/locales"

# dpkg's lock held until apt says that it waits for it; then apt fails for
# another reason (no such package), which is final at once.
holdLock "$scratch/dpkg/lock-frontend"
rm -f "$scratch/lines"
mkfifo "$scratch/lines"
APT_OPTIONS="$options -o Dir::Etc::SourceList=$scratch/good.list -o Dir::State::status=$scratch/dpkg/status" \
    scripts/apt-install.sh no-such-package >"$scratch/lines" 2>"$scratch/err" 3>&- &
installer=$!
exec 4<"$scratch/lines"
waited=
while IFS= read -r line <&4; do
    case $line in "Waiting for cache lock"*) waited=1; break ;; esac
done
exec 3>&-
cat <&4 >/dev/null
exec 4<&-
[ -n "$waited" ] || fail "apt's wait for dpkg's lock was not shown"
if wait "$installer"; then
    fail "apt-install.sh succeeded with no such package"
fi
! grep -q "apt's lock" "$scratch/err" || fail "apt-install.sh took a failure after a wait for dpkg's lock for a lock"
grep -q 'apt-get install failed' "$scratch/err" || fail "apt-install.sh did not say that apt failed"
echo "after a wait for dpkg's lock, another failure is final at once"
