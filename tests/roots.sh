#!/bin/sh
# The clean roots harm nothing of the machine: a suite that is no Debian
# suite (a path, two names, a column's title) is refused before anything
# is touched (by debian-package.sh too); both refuse root; a relative
# ROOTS is the caller's; a ROOTS that others may write to is refused, and
# under umask 000 nothing made is writable by others; what one check
# leaves in its root (a link as /etc/resolv.conf) reaches neither the
# machine nor the next check; the scripts that change a system refuse the
# machine itself; SIGTERM, and SIGKILL to the group or to the script
# alone, end the whole check, leaving nothing mounted or running, no
# temporary root that the user could not remove, and its lock free, as
# SIGKILL ends the making of a kept root; checks of two suites take
# turns, the second saying so; a copy without git goes into the root
# whole.
# Needs root; the checks run as the builder of tests/lib/as-builder.sh.
# Usage: tests/roots.sh [SUITE]
set -eu
cd "$(dirname "$0")/.."
# shellcheck source=tests/lib/as-user.sh
. tests/lib/as-user.sh
# shellcheck source=scripts/lib/checkout.sh
. scripts/lib/checkout.sh
# shellcheck source=tests/lib/as-builder.sh
. tests/lib/as-builder.sh
top=$PWD
suite=${1:-trixie}
scratch=$(mktemp -d)
trap 'rm -rf --one-file-system "$scratch"' EXIT
chmod 0755 "$scratch"
failed=0
# The checks run as the builder, from its own copy, with its home in it.
builder=$scratch/builder
mkdir "$builder"
builderCopy "$builder"
home=$builder/home
roots=$home/.cache/valuefiles
check() { (asBuilder "$builder" sh scripts/debian-root.sh "$@"); }
pass() { echo "ok: $1"; }
fail() { echo "FAILED: $1" >&2; failed=1; }

# A suite's name that is a path, two names, or the title of distro-info's
# column: refused, the directory it names untouched.
mkdir "$home/roots" "$scratch/victim"
chown sbuild "$home/roots"
echo keep >"$scratch/victim/notes.txt"
for name in ../victim "$suite
bookworm" series; do
    if ROOTS=$home/roots check "$name" true 2>"$scratch/err"; then
        fail "a suite named $name"
    elif grep -q 'is not a Debian suite' "$scratch/err" && grep -qx keep "$scratch/victim/notes.txt" &&
        [ -z "$(ls -A "$home/roots")" ]; then
        pass "a suite that is no Debian suite ($name) is refused before anything is touched"
    else
        fail "a suite that is no Debian suite ($name) is refused before anything is touched"
    fi
done

# A ROOTS that others may write to: refused before anything is run from
# it or made in it.  Under umask 000, what a check makes is no more open
# than under 022.
mkdir -m 0777 "$home/open"
chown sbuild "$home/open"
if ROOTS=$home/open check "$suite" true 2>"$scratch/err"; then
    fail "a ROOTS that anyone may write to"
elif grep -q 'holds what others than sbuild may change' "$scratch/err" && [ -z "$(ls -A "$home/open")" ]; then
    pass "a ROOTS that others may write to is refused, nothing made there"
else
    cat "$scratch/err" >&2
    fail "a ROOTS that others may write to is refused, nothing made there"
fi
touch "$scratch/before"
if (umask 000 && check "$suite" true >/dev/null) &&
    ! find "$roots" -newer "$scratch/before" -perm /022 ! -type l | grep .; then
    pass "what a check makes under umask 000 is writable by its user alone"
else
    fail "what a check makes under umask 000 is writable by its user alone"
fi

# A relative ROOTS is where the caller stands, not the checkout's top.
# shellcheck disable=SC2016  # expanded by the inner shell
if (asBuilder "$builder" sh -c 'cd "$1" && ROOTS=relative sh "$2/scripts/debian-root.sh" "$3" true' sh \
    "$home" "$builder/copy" "$suite") >/dev/null && [ -e "$home/relative/$suite.tar" ] && [ ! -e "$builder/copy/relative" ]; then
    pass "a relative ROOTS is the caller's"
else
    fail "a relative ROOTS is the caller's"
fi

# The Debian way's script and the clean roots' refuse, making nothing: a
# suite that is a path (run by nobody from a copy of its own, wherever
# this checkout lies); root.
refused() {  # refused TITLE MESSAGE COMMAND...
    title=$1 message=$2
    shift 2
    if ("$@") 2>"$scratch/err"; then
        fail "$title"
    elif grep -q "$message" "$scratch/err" && [ "$(ls -A "$scratch/victim")" = notes.txt ]; then
        pass "$title"
    else
        cat "$scratch/err" >&2
        fail "$title"
    fi
}
git clone -q "$top" "$scratch/copy"
refused "debian-package.sh refuses a suite that is no Debian suite before anything is made" 'is not a Debian suite' \
    asUser nobody "$scratch/victim" sh "$scratch/copy/scripts/debian-package.sh" ../victim "$scratch/victim/out"
for script in debian-package.sh debian-root.sh; do
    refused "$script refuses to run as root" 'never as root' \
        env ROOTS="$scratch/victim/out" sh "scripts/$script" trixie "$scratch/victim/out"
done

# A check that leaves /etc/resolv.conf a link to a file of the machine's:
# the next check's root is new, and the file stays as it was.
echo keep >"$scratch/resolv"
check "$suite" sh -c "rm -f /etc/resolv.conf && ln -s '$scratch/resolv' /etc/resolv.conf" >/dev/null
check "$suite" true >/dev/null
if grep -qx keep "$scratch/resolv"; then
    pass "nothing is written through a link that a check left in its root"
else
    fail "nothing is written through a link that a check left in its root"
fi

# The scripts that make a user or install packages, on the machine itself.
for script in package-route.sh clean-root.sh; do
    if sh "tests/$script" >/dev/null 2>"$scratch/err"; then
        fail "tests/$script on the machine itself"
    elif grep -q 'runs only in a clean root' "$scratch/err"; then
        pass "tests/$script refuses to run on the machine itself"
    else
        cat "$scratch/err" >&2
        fail "tests/$script refuses to run on the machine itself"
    fi
done

# A check whose command waits for good, its output read from a FIFO until
# it says "up"; once it is ended, the FIFO's end comes when the last of
# its processes is gone.
# The builder's shell takes the place of the one that runs it, so that
# the process started here is the script itself.
startCheck() {  # startCheck FIFO [SUITE]: sets check
    mkfifo "$1"
    # shellcheck disable=SC2016  # expanded by the inner shell
    setsid sh -c '. tests/lib/as-builder.sh && asBuilder "$@"' sh "$builder" sh scripts/debian-root.sh "${2:-$suite}" \
        sh -c 'findmnt -rn -o TARGET /proc >/dev/null && echo up && exec sleep infinity' >"$1" 2>&1 &
    check=$!
}
awaitUp() {  # awaitUp FD
    while IFS= read -r line <&"$1"; do
        case $line in up) return 0 ;; esac
    done
    return 1
}
# SIGTERM to the script, SIGKILL to its whole group, and SIGKILL to the
# script alone: each ends the check, and its lock with it, leaving none
# of mmdebstrap's temporary roots, whose files the user could not remove.
for how in TERM KILL KILL-alone; do
    startCheck "$scratch/said-$how"
    exec 3<"$scratch/said-$how"
    if ! awaitUp 3; then
        fail "a check came up before SIG$how"
        continue
    fi
    case $how in
    TERM) kill -TERM "$check" ;;
    KILL) /bin/kill -KILL -- "-$check" ;;
    KILL-alone) kill -KILL "$check" ;;
    esac
    wait "$check" 2>/dev/null || true
    # Bounded, so that a check that lives on fails the row, not the run.
    if timeout 120 cat <&3 >/dev/null && ! findmnt -rn -o TARGET | grep -F -e "$roots" -e "$top" &&
        flock -n "$roots/lock" true && ! ls -d "$roots/tmp"/mmdebstrap.* 2>/dev/null; then
        pass "SIG$how ends the whole check, leaving nothing mounted, running or in the way"
    else
        fail "SIG$how ends the whole check, leaving nothing mounted, running or in the way"
    fi
    exec 3<&-
done

# SIGKILL to the script alone while a kept root is made (mmdebstrap's
# stand-in makes a temporary root of subordinate ids' files, as
# mmdebstrap does, says so, then waits for good): the making ends with
# it, its lock free, no root kept, the temporary one gone.
mkdir "$scratch/bin"
cat >"$scratch/bin/mmdebstrap" <<'STAND_IN'
#!/bin/sh
[ "$1" != --unshare-helper ] || exec /usr/bin/mmdebstrap "$@"
unshare --map-root-user --map-auto sh -c 'made=$TMPDIR/mmdebstrap.stand-in && mkdir "$made" && echo >"$made/file" && chown -R 1:1 "$made"'
echo up
exec sleep infinity
STAND_IN
chmod 0755 "$scratch/bin/mmdebstrap"
mkfifo "$scratch/said-making"
# shellcheck disable=SC2016  # expanded by the inner shell
PATH=$scratch/bin:$PATH ROOTS=$home/made setsid sh -c '. tests/lib/as-builder.sh && asBuilder "$@"' sh "$builder" \
    sh scripts/debian-root.sh "$suite" true >"$scratch/said-making" 2>&1 &
making=$!
exec 3<"$scratch/said-making"
if awaitUp 3 && kill -KILL "$making" && timeout 120 cat <&3 >/dev/null &&
    flock -n "$home/made/lock" true && [ ! -e "$home/made/$suite.tar" ] && [ ! -e "$home/made/tmp/mmdebstrap.stand-in" ]; then
    pass "SIGKILL while a kept root is made ends the making, leaving nothing running or in the way"
else
    fail "SIGKILL while a kept root is made ends the making, leaving nothing running or in the way"
fi
exec 3<&-

# Two checks of two suites in one ROOTS: the second says that it waits,
# and runs once the first has ended.
if [ "$suite" = bookworm ]; then other=trixie; else other=bookworm; fi
startCheck "$scratch/first"
exec 3<"$scratch/first"
awaitUp 3 || fail "the first of two checks came up"
mkfifo "$scratch/second"
check "$other" true >"$scratch/second" 2>&1 &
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
    pass "checks of two suites in one ROOTS take turns, the second saying so"
else
    fail "checks of two suites in one ROOTS take turns, the second saying so"
fi
exec 3<&- 4<&-

# A copy without git, as the builder's is: the whole of it goes into the
# root.
if check "$suite" sh -c 'test -f README.md && test -f scripts/setup.sh && test ! -e .git' >/dev/null 2>"$scratch/err"; then
    pass "a copy without git goes into the root whole"
else
    cat "$scratch/err" >&2
    fail "a copy without git goes into the root whole"
fi

[ "$failed" -eq 0 ] || exit 1
echo "the clean roots harm nothing of the machine"
