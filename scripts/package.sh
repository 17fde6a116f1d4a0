#!/bin/sh
# Builds the Debian package as its source says (debian/: debhelper, with
# the tests unless DEB_BUILD_OPTIONS has nocheck), without root, from a
# copy of the source in a private directory; checks it with lintian (any
# error or warning fails), unpacks it into a scratch root and runs the
# typical road with the unpacked programs.  The package, its debug
# symbols, its .buildinfo, .changes and the build's log
# (valuefiles_VERSION_ARCH.build, kept on a failure too) are added to
# BUILD-DIRECTORY (default build/package in the checkout; made where
# missing; a relative one is the caller's), each under its own name,
# replacing only a file of that name: nothing else there is read, removed
# or written.  Its last line is the package's path.  The package is the
# same bytes from a clone and from an exported tarball, whoever builds
# it, wherever and whatever the umask.  The checkout's changes must be
# committed.
# Usage: package.sh [BUILD-DIRECTORY]
set -eu
# shellcheck source=scripts/lib/usage.sh
. "$(dirname "$0")/lib/usage.sh"
answerUsage -- "$@"
caller=$PWD
cd "$(dirname "$0")/.."
# shellcheck source=scripts/lib/owner.sh
. scripts/lib/owner.sh
# shellcheck source=scripts/lib/outdir.sh
. scripts/lib/outdir.sh
# shellcheck source=scripts/lib/checkout.sh
. scripts/lib/checkout.sh
if [ $# -gt 0 ]; then build=$(callersPath "$1" "$caller"); else build=$PWD/build/package; fi
# The modes of what is packed (the control files among them) come from
# the umask: fixed, so that every user gets the same bytes.
umask 022

missing=""
for tool in dpkg-buildpackage dpkg-checkbuilddeps dpkg-parsechangelog lintian; do
    command -v "$tool" >/dev/null 2>&1 || missing="$missing $tool"
done
# The build dependencies, build-essential among them, as dpkg reads them.
[ -n "$missing" ] || missing=$(dpkg-checkbuilddeps 2>&1 | sed -n 's/.*unmet build dependencies: */ /p')
if [ -n "$missing" ]; then
    echo "package.sh needs:$missing (sudo scripts/setup.sh package installs them)" >&2
    exit 1
fi

refuseUncommitted "$build"
# The source as it stands (an output directory inside the checkout left
# out), in a directory of its own: dpkg-buildpackage leaves the packages
# and their records beside it.
version=$(dpkg-parsechangelog --show-field Version)
arch=$(dpkg --print-architecture)
outputDirectory "$build"
work=$(mktemp -d "${TMPDIR:-/tmp}/valuefiles-package.XXXXXX")
trap 'rm -rf --one-file-system "$work"' EXIT
trap 'exit 130' INT TERM HUP
mkdir "$work/source" "$work/root"
sourceTarWithout "$build" | tar -xf - -C "$work/source"
echo "package.sh: building valuefiles $version with dpkg-buildpackage (its log: $build/valuefiles_${version}_$arch.build)"
log=$work/valuefiles_${version}_$arch.build
built=0
(cd "$work/source" && dpkg-buildpackage -b -us -uc >"$log" 2>&1) || built=1
addResult "$log" "$build" "${log##*/}"
if [ "$built" -ne 0 ]; then
    tail -n 40 "$log" >&2
    echo "package.sh: dpkg-buildpackage failed; the lines above end its log, $build/${log##*/}" >&2
    exit 1
fi
package=$work/valuefiles_${version}_$arch.deb

# Any error or warning fails the package; a standards version newer than
# this release's lintian knows is the next release's policy.
found=0
findings=$(lintian --fail-on error,warning --suppress-tags newer-standards-version "$package" 2>&1) || found=1
printf '%s\n' "$findings" | grep -v -e '^running with root privileges is not recommended!$' -e '^$' >&2 || true
[ "$found" -eq 0 ] || exit 1

root=$work/root
dpkg-deb -x "$package" "$root"
for f in usr/bin/spawnValues usr/bin/PrefixTallyReport usr/bin/pairCalc \
         usr/share/man/man1/spawnValues.1.gz usr/share/man/man1/PrefixTallyReport.1.gz \
         usr/share/man/man1/pairCalc.1.gz usr/share/man/man7/valuefiles.7.gz \
         usr/share/doc/valuefiles/copyright usr/share/doc/valuefiles/changelog.gz; do
    [ -f "$root/$f" ] || { echo "package lacks /$f" >&2; exit 1; }
done
road=$(sh scripts/demo.sh "$root/usr/bin")
printf '%s\n' "$road"
printf '%s\n' "$road" | grep -qx '== OUTPUT holds 44' || { echo "the road did not end in 44" >&2; exit 1; }

# Only a package that passed is added.
for result in "$work"/valuefiles_*.deb "$work"/valuefiles-dbgsym_*.ddeb "$work"/valuefiles_*.buildinfo \
              "$work"/valuefiles_*.changes; do
    [ ! -e "$result" ] || addResult "$result" "$build" "${result##*/}"
done
echo "package: $build/${package##*/}"
