#!/bin/sh
# The scripts touch only what they made and strand nobody: an output
# directory absent, empty, a run's own earlier output, holding a user's
# file (refused, the file kept), or odder still; a relative one taken from
# where the caller stands; a checkout with uncommitted changes refused; the
# refusal to act for another owner pasted back, working; cross.sh --list
# before any architecture is added to dpkg; cross.sh on a target whose
# compiler is missing, refused before anything is built; the cross set-up
# registering nothing with the kernel; the skipped tests named with their
# reasons.  Needs root (the other owner is nobody; the set-up) and a
# checkout with git.
# Usage: tests/scripts.sh
set -eu
cd "$(dirname "$0")/.."
top=$PWD
scratch=$(mktemp -d)
chmod 0755 "$scratch"  # nobody works in a checkout here
trap 'rm -rf --one-file-system "$scratch"' EXIT
failed=0
pass() { echo "ok: $1"; }
fail() { echo "FAILED: $1" >&2; failed=1; }

# Output directories, through the functions the scripts share.
claim() {  # claim DIR: claimOutput in a subshell, its messages in $scratch/err
    # shellcheck source=scripts/outdir.sh
    (. scripts/outdir.sh && claimOutput "$1") 2>"$scratch/err"
}
out=$scratch/absent/release
if claim "$out" && [ -d "$out" ] && [ -f "$out/.valuefiles-made" ]; then pass "an absent directory is made"; else fail "an absent directory is made"; fi

mkdir "$scratch/empty"
if claim "$scratch/empty"; then pass "an empty directory is taken"; else fail "an empty directory is taken"; fi

mkdir "$scratch/earlier"
# shellcheck source=scripts/outdir.sh
(. scripts/outdir.sh && claimOutput "$scratch/earlier" && made "$scratch/earlier" a.tar.gz build-x &&
    : >"$scratch/earlier/a.tar.gz" && mkdir "$scratch/earlier/build-x")
if claim "$scratch/earlier" && [ ! -e "$scratch/earlier/a.tar.gz" ] && [ ! -e "$scratch/earlier/build-x" ]; then
    pass "a run's own earlier output is replaced"
else
    fail "a run's own earlier output is replaced"
fi

# A user's file in a directory that a run made earlier, or in one it never
# made; a name with a line feed, which lists as two lines.
userFile() {  # userFile TITLE NAME [EARLIER]
    dir=$(mktemp -d "$scratch/user.XXXXXX")
    if [ -n "${3:-}" ]; then
        # shellcheck source=scripts/outdir.sh
        (. scripts/outdir.sh && claimOutput "$dir" && made "$dir" a.tar.gz)
        echo keep >"$dir/a.tar.gz"
    fi
    echo keep >"$dir/$2"
    before=$(find "$dir" -mindepth 1 ! -name .valuefiles-made | wc -l)
    if ! claim "$dir" && grep -q 'holds what no run of it made' "$scratch/err" &&
        [ "$(find "$dir" -mindepth 1 ! -name .valuefiles-made | wc -l)" -eq "$before" ] && grep -qx keep "$dir/$2"; then
        pass "$1 is refused, nothing removed"
    else
        fail "$1 is refused, nothing removed"
    fi
}
userFile "a directory holding a user's file" notes.txt
userFile "a run's earlier output beside a user's file" notes.txt earlier
userFile "a directory holding a name with a line feed" "a.tar.gz
notes" earlier

echo keep >"$scratch/plain"
if ! claim "$scratch/plain" && grep -qx keep "$scratch/plain"; then pass "a file is no output directory"; else fail "a file is no output directory"; fi

# The scripts themselves: a relative directory is the caller's, and what
# a user keeps there stops the run before anything is built.
mkdir -p "$scratch/elsewhere/out"
echo keep >"$scratch/elsewhere/out/notes.txt"
git clone -q "$top" "$scratch/clone"
for script in release.sh package.sh; do
    if (cd "$scratch/elsewhere" && "$scratch/clone/scripts/$script" out) 2>"$scratch/err"; then
        fail "$script into a directory holding a user's file"
    elif grep -qF "$scratch/elsewhere/out holds what no run of it made" "$scratch/err" &&
        grep -qx keep "$scratch/elsewhere/out/notes.txt"; then
        pass "$script refuses a relative directory of the caller's that holds a user's file"
    else
        cat "$scratch/err" >&2
        fail "$script refuses a relative directory of the caller's that holds a user's file"
    fi
done

# A checkout with uncommitted changes builds nothing under the committed
# version's name.
echo change >>"$scratch/clone/README.md"
for script in release.sh package.sh; do
    if "$scratch/clone/scripts/$script" "$scratch/dirty-$script" 2>"$scratch/err"; then
        fail "$script in a checkout with uncommitted changes"
    elif grep -q 'not committed' "$scratch/err" && grep -q 'README.md' "$scratch/err" && [ ! -e "$scratch/dirty-$script" ]; then
        pass "$script refuses a checkout with uncommitted changes, naming them"
    else
        cat "$scratch/err" >&2
        fail "$script refuses a checkout with uncommitted changes, naming them"
    fi
done

# Root in nobody's checkout: refused with a command that, pasted, runs the
# script as nobody with the same words (lint.sh then speaks for itself).
git clone -q "$top" "$scratch/nobody's"
chown -R nobody "$scratch/nobody's"
if (cd "$scratch/nobody's" && scripts/lint.sh "it's a dir") 2>"$scratch/err"; then
    fail "root in another owner's checkout"
else
    pasted=$(sed -n 's/.*run this as that user: //p' "$scratch/err")
    (cd "$scratch/nobody's" && eval "$pasted") 2>"$scratch/err2" || true
    if grep -qF "lint.sh: it's a dir is not a configured build directory" "$scratch/err2"; then
        pass "the owner's refusal, pasted back, runs the script as the owner with its words"
    else
        cat "$scratch/err" "$scratch/err2" >&2
        fail "the owner's refusal, pasted back, runs the script as the owner with its words"
    fi
fi
if find "$scratch/nobody's" ! -user nobody | grep -q .; then fail "files of another owner in nobody's checkout"; fi

# cross.sh on a machine where no architecture has been added to dpkg yet
# (a dpkg that lists none), and on a target whose cross compiler is
# missing (a dpkg-architecture that names a triplet nobody has).
mkdir "$scratch/fake"
cat >"$scratch/fake/dpkg" <<'FAKE'
#!/bin/sh
[ "${1:-}" != --print-foreign-architectures ] || exit 0
exec /usr/bin/dpkg "$@"
FAKE
chmod +x "$scratch/fake/dpkg"
if listed=$(PATH=$scratch/fake:$PATH scripts/cross.sh --list 2>"$scratch/err") &&
    [ -n "$listed" ] && grep -q '^unconfirmed:' "$scratch/err"; then
    pass "cross.sh --list answers before any architecture is added, noting what is unconfirmed"
else
    cat "$scratch/err" >&2
    fail "cross.sh --list answers before any architecture is added, noting what is unconfirmed"
fi
cat >"$scratch/fake/dpkg-architecture" <<'FAKE'
#!/bin/sh
echo nowhere-linux-gnu
FAKE
chmod +x "$scratch/fake/dpkg-architecture"
first=$(scripts/cross.sh --list 2>/dev/null | cut -d' ' -f1)
if PATH=$scratch/fake:$PATH scripts/cross.sh "$first" >"$scratch/out" 2>"$scratch/err"; then
    fail "cross.sh on a target without its compiler"
elif grep -q "lacks nowhere-linux-gnu-g++" "$scratch/err" && [ ! -s "$scratch/out" ]; then
    pass "cross.sh refuses a target without its compiler before building anything"
else
    cat "$scratch/err" >&2
    fail "cross.sh refuses a target without its compiler before building anything"
fi

# The end of a test run: each skipped test and the reason it gave, read
# from the log of this machine's own ctest; "none" when all ran.
mkdir "$scratch/ctest"
cat >"$scratch/ctest/CMakeLists.txt" <<'PROJECT'
cmake_minimum_required(VERSION 3.25)
project(skips NONE)
enable_testing()
add_test(NAME ran COMMAND echo fine)
add_test(NAME gone COMMAND printf "x.cpp:3: Skipped\\nno /dev/fuse here\\n\\n[  SKIPPED ] gone\\n")
set_tests_properties(gone PROPERTIES SKIP_REGULAR_EXPRESSION "\\[  SKIPPED \\]")
PROJECT
log=$scratch/ctest/b/Testing/Temporary/LastTest.log
if cmake -S "$scratch/ctest" -B "$scratch/ctest/b" >/dev/null && (cd "$scratch/ctest/b" && ctest >/dev/null) &&
    [ "$(sh tests/skipped.sh "$log")" = "gone: no /dev/fuse here" ] &&
    (cd "$scratch/ctest/b" && ctest -R ran >/dev/null) && [ "$(sh tests/skipped.sh "$log")" = none ]; then
    pass "a test run ends with each skipped test and its reason"
else
    fail "a test run ends with each skipped test and its reason"
fi

# The cross set-up changes the machine only by installing packages: the
# kernel's binfmt_misc entries are the same after it (it runs i386's
# programs, like every other target's, through qemu-user by name where the
# kernel cannot).
entries() { ls /proc/sys/fs/binfmt_misc 2>/dev/null || true; }
before=$(entries)
if scripts/setup.sh cross i386 >/dev/null 2>"$scratch/err" && [ "$(entries)" = "$before" ]; then
    pass "the cross set-up registers nothing with the kernel"
else
    cat "$scratch/err" >&2
    fail "the cross set-up registers nothing with the kernel"
fi

[ "$failed" -eq 0 ] || exit 1
echo "the scripts touch only what they made"
