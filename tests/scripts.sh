#!/bin/sh
# The scripts touch only what they made and strand nobody: results added
# to an output directory absent, holding a user's files, named by a link,
# or with a link at a result's name, and nothing else there touched;
# another user's directory or link refused, and a file; -h, --help and
# unknown options; a checkout with uncommitted changes refused, hidden
# ones among them, but not for results inside it; a checkout that git
# refuses said so; the refusal to act for another owner pasted back,
# working; the mirror and the release's architectures taken from Debian's
# main archive alone, as apt has it; cross.sh --list before any
# architecture is added to dpkg; cross.sh on a target whose compiler is
# missing, refused before anything is built, and release.sh naming it;
# the cross set-up registering nothing with the kernel; the skipped tests
# named with their reasons.  Needs root (the other owner is nobody; the
# set-up) and a checkout with git.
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

# A row: a title and a command that must succeed, its standard error kept
# in $scratch/err and shown where it fails.
row() {  # row TITLE COMMAND...
    title=$1
    shift
    if ("$@") 2>"$scratch/err"; then pass "$title"; else cat "$scratch/err" >&2; fail "$title"; fi
}
# shellcheck source=scripts/lib/outdir.sh
. scripts/lib/outdir.sh
# shellcheck source=scripts/lib/checkout.sh
. scripts/lib/checkout.sh

# Output directories, through the functions the scripts share: results
# are added under their own names, and nothing else there is touched.
echo result >"$scratch/result"
userDirectory() {  # userDirectory DIR: a directory of a user's files, as they are listed
    mkdir -p "$1/build-x"
    echo keep >"$1/notes.txt"
    echo keep >"$1/SHA256SUMS"
    echo keep >"$1/build-x/a"
}
listed() { (cd "$1" && find . | LC_ALL=C sort && cat notes.txt SHA256SUMS build-x/a); }
madeAndAdded() {
    outputDirectory "$scratch/absent/release" && addResult "$scratch/result" "$scratch/absent/release" valuefiles-1
    [ "$(cat "$scratch/absent/release/valuefiles-1")" = result ]
}
row "an absent directory is made, the result added" madeAndAdded
addedBeside() {  # addedBeside DIR NAMED-AS
    userDirectory "$1"
    before=$(listed "$1")
    outputDirectory "$2" && addResult "$scratch/result" "$2" valuefiles-1 && addResult "$scratch/result" "$2" valuefiles-1
    [ "$(cat "$1/valuefiles-1")" = result ] && rm "$1/valuefiles-1" && [ "$(listed "$1")" = "$before" ]
}
row "a user's files stay as they are beside a result added twice" addedBeside "$scratch/users" "$scratch/users"
ln -s "$scratch/linked" "$scratch/link"
row "a directory named by a link: the result added to it, its files kept" addedBeside "$scratch/linked" "$scratch/link"
linkAtTheName() {
    mkdir "$scratch/planted"
    echo keep >"$scratch/victim"
    ln -s "$scratch/victim" "$scratch/planted/valuefiles-1"
    addResult "$scratch/result" "$scratch/planted" valuefiles-1
    [ ! -L "$scratch/planted/valuefiles-1" ] && [ "$(cat "$scratch/planted/valuefiles-1")" = result ] &&
        [ "$(cat "$scratch/victim")" = keep ]
}
row "a link at a result's name is replaced, never followed" linkAtTheName
refused() {  # refused DIR PATTERN: outputDirectory refuses DIR, saying PATTERN, and writes nothing
    before=$(ls -A "$1" 2>/dev/null || true)
    ! (outputDirectory "$1") 2>"$scratch/why" && grep -q "$2" "$scratch/why" &&
        [ "$(ls -A "$1" 2>/dev/null || true)" = "$before" ]
}
mkdir "$scratch/nobody's dir"
chown nobody "$scratch/nobody's dir"
row "another user's directory is refused, saying whose" refused "$scratch/nobody's dir" "belongs to user nobody"
mkdir "$scratch/mine"
ln -s "$scratch/mine" "$scratch/nobody's link"
chown -h nobody "$scratch/nobody's link"
row "another user's link to a directory of one's own is refused" refused "$scratch/nobody's link" "belongs to user"
echo keep >"$scratch/plain"
row "a file is no output directory" refused "$scratch/plain" "is not a directory"

# The scripts themselves: -h and --help give the usage and do nothing
# else; another argument that begins with "-" is refused.
git clone -q "$top" "$scratch/clone"
mkdir "$scratch/elsewhere"
asked() {  # asked SCRIPT
    for option in -h --help; do
        (cd "$scratch/elsewhere" && "$scratch/clone/scripts/$1" "$option") >"$scratch/out" || return 1
        grep -q "^usage: $1" "$scratch/out" && [ -z "$(ls -A "$scratch/elsewhere")" ] || return 1
    done
    (cd "$scratch/elsewhere" && "$scratch/clone/scripts/$1" --bogus) 2>&1 >/dev/null | grep -q -- "--bogus is no option" &&
        [ -z "$(ls -A "$scratch/elsewhere")" ] && [ -z "$(git -C "$scratch/clone" status --porcelain)" ]
}
for script in release.sh package.sh debian-package.sh debian-root.sh cross.sh lint.sh coverage.sh fuzz.sh \
    setup.sh cross-setup.sh apt-install.sh demo.sh enter-root.sh; do
    row "$script answers -h and --help with its usage, and refuses another option" asked "$script"
done

# A checkout with uncommitted changes builds nothing under the committed
# version's name, files hidden from git status among them; the scripts'
# own results in an output directory inside it are no such change.
uncommitted() {  # uncommitted NAME: refused, naming NAME
    ! (cd "$scratch/clone" && refuseUncommitted "$scratch/clone/releases") 2>"$scratch/why" &&
        grep -q 'not committed' "$scratch/why" && grep -q "$1" "$scratch/why"
}
mkdir "$scratch/clone/releases"
echo result >"$scratch/clone/releases/valuefiles-1"
# The clean roots kept in the checkout (a relative ROOTS where the caller
# stands at its top) never go into a check's copy of the source.
rootsLeftOut() {
    cd "$scratch/clone" && sourceTarWithout "$scratch/clone/releases" | tar -tf - >"$scratch/listed" &&
        grep -qx README.md "$scratch/listed" && ! grep -q '^releases' "$scratch/listed"
}
row "a directory inside the checkout is left out of the source when named" rootsLeftOut
resultsInside() { cd "$scratch/clone" && refuseUncommitted "$scratch/clone/releases"; }
row "results in an output directory inside the checkout are no change" resultsInside
echo change >>"$scratch/clone/README.md"
row "a change is refused, named" uncommitted README.md
git -C "$scratch/clone" checkout -q README.md
echo change >>"$scratch/clone/LICENSE"
git -C "$scratch/clone" update-index --assume-unchanged LICENSE
row "a change marked assume-unchanged is refused, named" uncommitted LICENSE
git -C "$scratch/clone" update-index --no-assume-unchanged LICENSE
git -C "$scratch/clone" checkout -q LICENSE
git -C "$scratch/clone" update-index --skip-worktree README.md
row "a file marked skip-worktree is refused, named" uncommitted "hidden from git status"
git -C "$scratch/clone" update-index --no-skip-worktree README.md
rm -r "$scratch/clone/releases"
dirtyRefused() {  # dirtyRefused SCRIPT
    echo change >>"$scratch/clone/README.md"
    refusedIt=1
    "$scratch/clone/scripts/$1" "$scratch/dirty-$1" 2>"$scratch/why" || refusedIt=0
    git -C "$scratch/clone" checkout -q README.md
    [ "$refusedIt" -eq 0 ] && grep -q 'not committed' "$scratch/why" && grep -q 'README.md' "$scratch/why" &&
        [ ! -e "$scratch/dirty-$1" ]
}
for script in release.sh package.sh; do
    row "$script refuses a checkout with uncommitted changes, naming them" dirtyRefused "$script"
done

# Root in nobody's checkout: refused with a command that, pasted, runs the
# script as nobody with the same words (lint.sh then speaks for itself),
# leaving no file of another owner there.
git clone -q "$top" "$scratch/nobody's"
chown -R nobody "$scratch/nobody's"
pastedBack() {
    ! (cd "$scratch/nobody's" && scripts/lint.sh "it's a dir") 2>"$scratch/why" || return 1
    pasted=$(sed -n 's/.*run this as that user: //p' "$scratch/why")
    (cd "$scratch/nobody's" && eval "$pasted") 2>"$scratch/why2" || true
    grep -qF "lint.sh: it's a dir is not a configured build directory" "$scratch/why2" &&
        ! find "$scratch/nobody's" ! -user nobody | grep -q .
}
row "the owner's refusal, pasted back, runs the script as the owner with its words" pastedBack
# Git refuses root the checkout of another owner ("dubious ownership"):
# that is said as a refusal, never taken for a copy without git.
gitRefuses() {
    ! (cd "$scratch/nobody's" && isGitCheckout) 2>"$scratch/why" && grep -q "git refuses this checkout" "$scratch/why"
}
row "a checkout that git refuses is said to be refused" gitRefuses

# Debian's main archive as apt has it.  The mirror is the first enabled
# source of it; the release's architectures are those of its Release file
# (InRelease, or Release signed apart) that lists the most.  Neither comes
# from a third party's archive, a disabled stanza, Debian's security
# archive or the release's updates, each of which lists more
# architectures; nor do the architectures come from another release.  An
# apt with only those others has neither.
native=$(dpkg --print-architecture)
# shellcheck disable=SC1091  # the running system's
codename=$(. /etc/os-release && echo "${VERSION_CODENAME:-}")
mkdir -p "$scratch/apt/parts" "$scratch/apt/lists"
printf 'Dir::Etc::sourcelist "/dev/null";\nDir::Etc::sourceparts "%s";\nDir::State::lists "%s";\n' \
    "$scratch/apt/parts" "$scratch/apt/lists" >"$scratch/apt/apt.conf"
aptSource() {  # aptSource NAME URI SUITE ORIGIN LABEL EXTRA-ARCHITECTURE [ENABLED [RELEASE-FILE]]
    printf 'Types: deb\nURIs: %s\nSuites: %s\nComponents: main\nEnabled: %s\n\n' "$2" "$3" "${7:-yes}" >>"$scratch/apt/parts/all.sources"
    printf 'Origin: %s\nLabel: %s\nCodename: %s\nArchitectures: all %s arm64 i386 s390x%s\n' "$4" "$5" "$3" "$native" "${6:+ $6}" \
        >"$scratch/apt/lists/$1_dists_$3_${8:-InRelease}"
    : >"$scratch/apt/lists/$1_dists_$3_main_binary-${native}_Packages"
}
archiveAsked() {  # archiveAsked FUNCTION: what a script gets, its complaint in $scratch/why
    APT_CONFIG=$scratch/apt/apt.conf sh -c ". scripts/lib/targets.sh && $1" 2>"$scratch/why"
}
aptSource third.invalid_repo http://third.invalid/repo/ "$codename" Other Other hppa
aptSource disabled.invalid_debian http://disabled.invalid/debian/ "$codename" Debian Debian sparc64 no
aptSource security.invalid_debian-security http://security.invalid/debian-security/ "$codename-security" Debian Debian-Security riscv64
aptSource mirror.invalid_debian http://mirror.invalid/debian/ "$codename-updates" Debian Debian mips64el
nothingAsked() {
    ! archiveAsked debianMirror >/dev/null && grep -q "no enabled source of Debian's main archive" "$scratch/why" &&
        ! archiveAsked releaseArchitectures >/dev/null && grep -q "main archive is not in apt's lists" "$scratch/why"
}
row "an apt without Debian's main archive gives no mirror and no architectures" nothingAsked
aptSource mirror.invalid_debian http://mirror.invalid/debian/ "$codename" Debian Debian "" yes Release
aptSource partial.invalid_debian http://partial.invalid/debian/ "$codename" Debian Debian "" yes
sed -i 's/ s390x$//' "$scratch/apt/lists/partial.invalid_debian_dists_${codename}_InRelease"
aptSource other.invalid_debian http://other.invalid/debian/ other Debian Debian loong64
mainAsked() {
    expected=$(for arch in arm64 i386 s390x; do [ "$arch" = "$native" ] || printf '%s ' "$arch"; done)
    [ "$(archiveAsked debianMirror)" = http://mirror.invalid/debian/ ] && [ "$(archiveAsked releaseArchitectures)" = "${expected% }" ]
}
row "the mirror and the architectures are those of Debian's main archive" mainAsked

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
listedUnconfirmed() {
    listed=$(PATH=$scratch/fake:$PATH scripts/cross.sh --list 2>"$scratch/why") &&
        [ -n "$listed" ] && grep -q '^unconfirmed:' "$scratch/why"
}
row "cross.sh --list answers before any architecture is added, noting what is unconfirmed" listedUnconfirmed
cat >"$scratch/fake/dpkg-architecture" <<'FAKE'
#!/bin/sh
echo nowhere-linux-gnu
FAKE
chmod +x "$scratch/fake/dpkg-architecture"
noCompiler() {
    first=$(scripts/cross.sh --list 2>/dev/null | cut -d' ' -f1)
    ! PATH=$scratch/fake:$PATH scripts/cross.sh "$first" >"$scratch/out" 2>"$scratch/why" &&
        grep -q "lacks nowhere-linux-gnu-g++" "$scratch/why" && [ ! -s "$scratch/out" ]
}
row "cross.sh refuses a target without its compiler before building anything" noCompiler
releaseWithoutCompiler() {
    ! (cd "$scratch/clone" && PATH=$scratch/fake:$PATH scripts/release.sh "$scratch/release") >"$scratch/out" 2>"$scratch/why" &&
        grep -q "lacks its cross compiler (nowhere-linux-gnu-g++): run sudo scripts/setup.sh cross " "$scratch/why" &&
        [ ! -s "$scratch/out" ] && [ -z "$(ls -A "$scratch/release")" ]
}
row "release.sh names a missing compiler with its set-up, adding nothing" releaseWithoutCompiler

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
skipsNamed() {
    log=$scratch/ctest/b/Testing/Temporary/LastTest.log
    cmake -S "$scratch/ctest" -B "$scratch/ctest/b" >/dev/null && (cd "$scratch/ctest/b" && ctest >/dev/null) &&
        [ "$(sh tests/skipped.sh "$log")" = "gone: no /dev/fuse here" ] &&
        (cd "$scratch/ctest/b" && ctest -R ran >/dev/null) && [ "$(sh tests/skipped.sh "$log")" = none ]
}
row "a test run ends with each skipped test and its reason" skipsNamed

# The cross set-up changes the machine only by installing packages: the
# kernel's binfmt_misc entries are the same after it (it runs i386's
# programs, like every other target's, through qemu-user by name where the
# kernel cannot).
entries() { ls /proc/sys/fs/binfmt_misc 2>/dev/null || true; }
registersNothing() {
    before=$(entries)
    scripts/setup.sh cross i386 >/dev/null && [ "$(entries)" = "$before" ]
}
row "the cross set-up registers nothing with the kernel" registersNothing

[ "$failed" -eq 0 ] || exit 1
echo "the scripts touch only what they made"
