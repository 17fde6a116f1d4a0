#!/bin/sh
# Builds the Debian package as its source says (debian/: debhelper, with
# the tests unless DEB_BUILD_OPTIONS has nocheck), without root, from a
# copy of the checkout in BUILD-DIRECTORY/source (default build/package in
# the checkout; a relative one is taken from where the caller stands);
# leaves the .deb in BUILD-DIRECTORY, checks it with lintian (any error or
# warning fails), unpacks it into a scratch root and runs the typical road
# with the unpacked programs.  Its last line is the package's path.  The
# package is the same bytes from a clone and from an exported tarball,
# whoever builds it, wherever and whatever the umask.  BUILD-DIRECTORY
# must be new, empty or an earlier package's (scripts/outdir.sh), and the
# checkout's changes committed.
# Usage: package.sh [BUILD-DIRECTORY]
set -eu
caller=$PWD
cd "$(dirname "$0")/.."
# shellcheck source=scripts/owner.sh
. scripts/owner.sh
# shellcheck source=scripts/outdir.sh
. scripts/outdir.sh
# shellcheck source=scripts/checkout.sh
. scripts/checkout.sh
if [ $# -gt 0 ]; then build=$(callersPath "$1" "$caller"); else build=$PWD/build/package; fi
# The modes of what is packed (the control files among them) come from
# the umask: fixed, so that every user gets the same bytes.
umask 022

missing=""
for tool in dpkg-buildpackage dpkg-checkbuilddeps lintian; do
    command -v "$tool" >/dev/null 2>&1 || missing="$missing $tool"
done
# The build dependencies, build-essential among them, as dpkg reads them.
[ -n "$missing" ] || missing=$(dpkg-checkbuilddeps 2>&1 | sed -n 's/.*unmet build dependencies: */ /p')
if [ -n "$missing" ]; then
    echo "package.sh needs:$missing (sudo scripts/setup.sh package installs them)" >&2
    exit 1
fi

refuseUncommitted
# The source as it stands, in a directory of its own: dpkg-buildpackage
# leaves the packages and their records beside it.
version=$(sed -n '1s/^valuefiles (\([^)]*\)).*/\1/p' debian/changelog)
arch=$(dpkg --print-architecture)
claimOutput "$build"
for name in valuefiles valuefiles-dbgsym; do
    made "$build" "${name}_${version}_$arch.deb" "${name}_${version}_$arch.ddeb"
done
made "$build" source build.log "valuefiles_${version}_$arch.buildinfo" "valuefiles_${version}_$arch.changes"
mkdir "$build/source"
sourceTar | tar -xf - -C "$build/source"
(cd "$build/source" && dpkg-buildpackage -b -us -uc >../build.log 2>&1) || { cat "$build/build.log" >&2; exit 1; }
package=$(ls "$build"/valuefiles_*.deb)

# Any error or warning fails the package; a standards version newer than
# this release's lintian knows is the next release's policy.
found=0
findings=$(lintian --fail-on error,warning --suppress-tags newer-standards-version "$package" 2>&1) || found=1
printf '%s\n' "$findings" | grep -v -e '^running with root privileges is not recommended!$' -e '^$' >&2 || true
[ "$found" -eq 0 ] || exit 1

root=$(mktemp -d)
trap 'rm -rf --one-file-system "$root"' EXIT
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
echo "package: $package"
