#!/bin/sh
# scripts/apt-install.sh tells the truth: a broken source fails at once,
# with apt's line naming it; a lock that another process holds is waited
# for, naming the holder, and the install goes on once it is let go.  apt
# works on a package list and a source of the test's own, so nothing of
# the machine's apt changes.  Needs root (apt-get install does).
# Usage: tests/apt-install.sh
set -eu
cd "$(dirname "$0")/.."
scratch=$(mktemp -d)
trap 'rm -rf --one-file-system "$scratch"' EXIT
mkdir "$scratch/repo" "$scratch/lists" "$scratch/lists/partial"
: >"$scratch/repo/Packages"
options="-o Dir::Etc::SourceParts=$scratch/none -o Dir::State::Lists=$scratch/lists"

# A source that is not there.
echo "deb [trusted=yes] file:$scratch/missing ./" >"$scratch/broken.list"
if APT_OPTIONS="$options -o Dir::Etc::SourceList=$scratch/broken.list" \
    scripts/apt-install.sh dpkg >/dev/null 2>"$scratch/err"; then
    echo "apt-install.sh succeeded with a broken source" >&2
    exit 1
fi
if ! grep -q "these sources failed" "$scratch/err" || ! grep -q "$scratch/missing" "$scratch/err"; then
    cat "$scratch/err" >&2
    echo "apt-install.sh did not name the broken source" >&2
    exit 1
fi
echo "a broken source fails at once, named"

# The lists' lock held by another process until the test lets it go: the
# holder takes the lock, says so, and keeps it until its standard input
# ends.
echo "deb [trusted=yes] file:$scratch/repo ./" >"$scratch/good.list"
mkfifo "$scratch/release" "$scratch/said"
python3 -c '
import fcntl, os, sys
fd = os.open(sys.argv[1], os.O_RDWR | os.O_CREAT, 0o640)
fcntl.lockf(fd, fcntl.LOCK_EX)
print("held", flush=True)
sys.stdin.read()
' "$scratch/lists/lock" <"$scratch/release" >"$scratch/said" &
exec 3>"$scratch/release"
read -r held <"$scratch/said"
[ "$held" = held ]
mkfifo "$scratch/errors"
APT_OPTIONS="$options -o Dir::Etc::SourceList=$scratch/good.list" \
    scripts/apt-install.sh dpkg >/dev/null 2>"$scratch/errors" 3>&- &
installer=$!
# The installer says that it waits for the holder; then the holder lets go.
exec 4<"$scratch/errors"
said=
while IFS= read -r line <&4; do
    case $line in *"waiting for process"*) said=$line; break ;; esac
done
[ -n "$said" ] || { echo "apt-install.sh did not wait for the lock" >&2; exit 1; }
echo "$said"
exec 3>&-
cat <&4 >/dev/null
wait "$installer"
echo "a held lock is waited for, and the install goes on once it is let go"
