#!/bin/sh
# The package the Debian way, as an ordinary user: sbuild builds the source
# and binary packages, from the checkout as git lists it (without git,
# whole), in a clean root of SUITE (trixie by default) that holds the
# build dependencies alone; lintian checks both (any error or warning
# fails); autopkgtest tests the package installed in a clean root of its
# own.  Both roots come from one tarball, which mmdebstrap makes once where
# sbuild looks for it (~/.cache/sbuild/SUITE-ARCH.tar: remove it for a
# fresh one).  sbuild and autopkgtest run in user namespaces (their unshare
# modes): the user needs subordinate ids, nothing of root.  The source
# package is made in a private directory; sbuild adds it, the packages
# and its log to DIRECTORY (default build/sbuild in the checkout; made
# where missing; a relative one is the caller's), each under its own
# name, as it does: nothing else there is read, removed or written.  The
# directory's path is the last line.  The checkout's changes must be
# committed.  What it needs: sudo scripts/setup.sh debian.
# Usage: debian-package.sh [SUITE [DIRECTORY]]
set -eu
# shellcheck source=scripts/lib/usage.sh
. "$(dirname "$0")/lib/usage.sh"
answerUsage -- "$@"
caller=$PWD
cd "$(dirname "$0")/.."
# shellcheck source=scripts/lib/suites.sh
. scripts/lib/suites.sh
# shellcheck source=scripts/lib/archive.sh
. scripts/lib/archive.sh
# shellcheck source=scripts/lib/owner.sh
. scripts/lib/owner.sh
# shellcheck source=scripts/lib/outdir.sh
. scripts/lib/outdir.sh
# shellcheck source=scripts/lib/checkout.sh
. scripts/lib/checkout.sh
# shellcheck source=scripts/lib/subids.sh
. scripts/lib/subids.sh
suite=${1:-trixie}
debianSuite "$suite" || exit 2
if [ $# -gt 1 ]; then out=$(callersPath "$2" "$caller"); else out=$PWD/build/sbuild; fi

refuseWithoutSubordinateIds
missing=
for tool in sbuild mmdebstrap autopkgtest newuidmap dpkg-source /bin/ip; do
    command -v "$tool" >/dev/null 2>&1 || missing="$missing ${tool##*/}"
done
if [ -n "$missing" ]; then
    echo "debian-package.sh needs:$missing (sudo scripts/setup.sh debian installs them)" >&2
    exit 1
fi
refuseUncommitted "$out"

# The clean root: a tarball of the suite with what every build needs.
arch=$(dpkg --print-architecture)
cache=${XDG_CACHE_HOME:-$HOME/.cache}/sbuild
tarball=$cache/$suite-$arch.tar
if [ ! -e "$tarball" ]; then
    mirror=$(debianMirror) || exit 1
    echo "debian-package.sh: making a clean Debian $suite root for sbuild from $mirror in $tarball"
    mkdir -p "$cache"
    partial=$(mktemp --suffix=.tar "$cache/$suite-$arch.XXXXXX")
    trap 'rm -f "$partial"' EXIT
    trap 'exit 130' INT TERM HUP
    option=$(suiteAptOption "$suite")
    mmdebstrap --quiet --mode=unshare --variant=buildd ${option:+"--aptopt=$option"} "$suite" "$partial" "$mirror"
    mv "$partial" "$tarball"
fi

# The source package, from the source as it stands.
version=$(dpkg-parsechangelog --show-field Version)
outputDirectory "$out"
work=$(mktemp -d "${TMPDIR:-/tmp}/valuefiles-sbuild.XXXXXX")
trap 'rm -rf --one-file-system "$work"' EXIT
trap 'exit 130' INT TERM HUP
mkdir "$work/valuefiles-$version"
sourceTarWithout "$out" | tar -xf - -C "$work/valuefiles-$version"
(cd "$work" && dpkg-source --build "valuefiles-$version" >/dev/null)

# Lintian's and autopkgtest's verdicts and options are the build's
# (scripts/sbuild.conf, which takes autopkgtest's root from
# VALUEFILES_AUTOPKGTEST_TARBALL).  The root is given as a tarball, so the
# distribution is only the one that the changes name: the changelog's.
# The end of sbuild's log is shown on a failure, its summary otherwise.
distribution=$(dpkg-parsechangelog --show-field Distribution)
log=$out/valuefiles_${version}_$arch.build
echo "debian-package.sh: building valuefiles $version with sbuild in a clean $suite root, then lintian and autopkgtest (its log: $log)"
if ! SBUILD_CONFIG=$PWD/scripts/sbuild.conf VALUEFILES_AUTOPKGTEST_TARBALL=$tarball \
    sbuild --chroot-mode=unshare --chroot="$tarball" \
    --dist="$distribution" --source --build-dir="$out" --jobs="$(nproc)" \
    "$work/valuefiles_$version.dsc" >/dev/null; then
    tail -n 40 "$log" >&2
    echo "debian-package.sh: sbuild failed; the lines above end its log, $log" >&2
    exit 1
fi
# Each run of the suite (the build's, then autopkgtest's) with how many
# of its tests were skipped, as ctest lists them after its count; then the
# verdicts.
awk '/^[0-9]+% tests passed/ { if (run != "") print run ", " skipped " skipped"; run = $0; skipped = 0 }
     / \(Skipped\)$/ { skipped++ }
     END { if (run != "") print run ", " skipped " skipped" }' "$log"
grep -e '^Lintian: ' -e '^Autopkgtest: ' -e '^Status: ' "$log"
echo "$out"
