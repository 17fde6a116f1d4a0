#!/bin/sh
# The clean roots harm nothing of the machine: a suite that is no Debian
# suite is refused before anything is touched; what one check leaves in
# its root (a link as /etc/resolv.conf) reaches neither the machine nor the
# next check; the scripts that change a system refuse the machine itself;
# SIGTERM and SIGKILL end the whole check, leaving nothing mounted or
# running; two checks of one suite take turns, the second saying so; an
# exported tarball goes into the root whole.  Needs root.
# Usage: tests/roots.sh [SUITE]
set -eu
cd "$(dirname "$0")/.."
top=$PWD
suite=${1:-trixie}
roots=${ROOTS:-/var/cache/valuefiles}
scratch=$(mktemp -d)
trap 'rm -rf --one-file-system "$scratch"' EXIT
failed=0
pass() { echo "ok: $1"; }
fail() { echo "FAILED: $1" >&2; failed=1; }

# A suite's name that is a path: refused, the directory it names untouched.
mkdir "$scratch/roots" "$scratch/victim"
echo keep >"$scratch/victim/notes.txt"
if ROOTS=$scratch/roots scripts/debian-root.sh ../victim true 2>"$scratch/err"; then
    fail "a suite named ../victim"
elif grep -q 'is not a Debian suite' "$scratch/err" && grep -qx keep "$scratch/victim/notes.txt" &&
    [ -z "$(ls -A "$scratch/roots")" ]; then
    pass "a suite that is no Debian suite is refused before anything is touched"
else
    fail "a suite that is no Debian suite is refused before anything is touched"
fi

# A check that leaves /etc/resolv.conf a link to a file of the machine's:
# the next check's root is new, and the file stays as it was.
echo keep >"$scratch/resolv"
scripts/debian-root.sh "$suite" sh -c "rm -f /etc/resolv.conf && ln -s '$scratch/resolv' /etc/resolv.conf" >/dev/null
scripts/debian-root.sh "$suite" true >/dev/null
if grep -qx keep "$scratch/resolv"; then
    pass "nothing is written through a link that a check left in its root"
else
    fail "nothing is written through a link that a check left in its root"
fi

# The scripts that make users and install packages, on the machine itself.
for script in scripts/debian-package.sh tests/package-route.sh; do
    if sh "$script" >/dev/null 2>"$scratch/err"; then
        fail "$script on the machine itself"
    elif grep -q 'runs only in a clean root' "$scratch/err"; then
        pass "$script refuses to run on the machine itself"
    else
        cat "$scratch/err" >&2
        fail "$script refuses to run on the machine itself"
    fi
done

# A check whose command waits for good, its output read from a FIFO until
# it says "up"; once it is ended, the FIFO's end comes when the last of
# its processes is gone.
startCheck() {  # startCheck FIFO: sets check
    mkfifo "$1"
    setsid scripts/debian-root.sh "$suite" sh -c 'findmnt -rn -o TARGET /proc >/dev/null && echo up && exec sleep infinity' \
        >"$1" 2>&1 &
    check=$!
}
awaitUp() {  # awaitUp FD
    while IFS= read -r line <&"$1"; do
        case $line in up) return 0 ;; esac
    done
    return 1
}
for signal in TERM KILL; do
    startCheck "$scratch/said-$signal"
    exec 3<"$scratch/said-$signal"
    if ! awaitUp 3; then
        fail "a check came up before SIG$signal"
        continue
    fi
    if [ "$signal" = TERM ]; then kill -TERM "$check"; else /bin/kill -KILL -- "-$check"; fi
    wait "$check" 2>/dev/null || true
    # Bounded, so that a check that lives on fails the row, not the run.
    if timeout 120 cat <&3 >/dev/null && ! findmnt -rn -o TARGET | grep -F -e "$roots" -e "$top"; then
        pass "SIG$signal ends the whole check, leaving nothing mounted or running"
    else
        fail "SIG$signal ends the whole check, leaving nothing mounted or running"
    fi
    exec 3<&-
done

# Two checks of one suite: the second says that it waits, and runs once
# the first has ended.
startCheck "$scratch/first"
exec 3<"$scratch/first"
awaitUp 3 || fail "the first of two checks came up"
mkfifo "$scratch/second"
scripts/debian-root.sh "$suite" true >"$scratch/second" 2>&1 &
second=$!
exec 4<"$scratch/second"
said=
while IFS= read -r line <&4; do
    case $line in *"waiting for it"*) said=1; break ;; esac
done
kill -TERM "$check"
wait "$check" 2>/dev/null || true
cat <&3 >/dev/null
cat <&4 >/dev/null
if [ -n "$said" ] && wait "$second"; then
    pass "two checks of one suite take turns, the second saying so"
else
    fail "two checks of one suite take turns, the second saying so"
fi
exec 3<&- 4<&-

# An exported tarball (no git): the whole of it goes into the root.
mkdir "$scratch/export"
git archive HEAD | tar -xf - -C "$scratch/export"
if "$scratch/export/scripts/debian-root.sh" "$suite" sh -c 'test -f README.md && test -f scripts/setup.sh && test ! -e .git' \
    >/dev/null 2>"$scratch/err"; then
    pass "an exported tarball goes into the root whole"
else
    cat "$scratch/err" >&2
    fail "an exported tarball goes into the root whole"
fi

[ "$failed" -eq 0 ] || exit 1
echo "the clean roots harm nothing of the machine"
