#!/bin/sh
# The Debian package is the same bytes whoever builds it, wherever, in
# whatever time zone and umask: built (with lintian and the road, by
# package.sh) from the checkout into build/package, then without the tests
# from a copy without git at a path with a blank, and by nobody under
# umask 0002 in another time zone from a clone at such a path; each
# compared.  The clock is not varied: under faketime, a clock ahead
# leaves ninja never done with CMake's files, and a clock behind leaves
# files older than the changelog's time, whose times dpkg keeps.  Needs
# root (to be nobody) and a git checkout whose changes are committed.
# Usage: tests/package-bytes.sh
set -eu
cd "$(dirname "$0")/.."
# shellcheck source=scripts/lib/checkout.sh
. scripts/lib/checkout.sh
# shellcheck source=tests/lib/as-user.sh
. tests/lib/as-user.sh
scratch=$(mktemp -d)
trap 'rm -rf --one-file-system "$scratch"' EXIT
chmod 0755 "$scratch"
# Without the tests, which the test command ran, and which a package build
# runs in the package route's and the Debian way's clean roots.
DEB_BUILD_OPTIONS="nocheck parallel=2" scripts/package.sh build/package
copy="$scratch/a copy"
mkdir "$copy"
sourceTar | tar -xf - -C "$copy"
(cd "$copy" && DEB_BUILD_OPTIONS="nocheck parallel=2" scripts/package.sh build/package >/dev/null)
cmp build/package/valuefiles_*.deb "$copy"/build/package/valuefiles_*.deb
user="$scratch/a clone"
git clone -q . "$user"
chown -R nobody "$user"
# shellcheck disable=SC2016  # expanded by the inner shell
(asUser nobody "$user" env TZ=Pacific/Kiritimati sh -c \
    'umask 0002 && cd "$1" && DEB_BUILD_OPTIONS="nocheck parallel=2" scripts/package.sh build/package >/dev/null' sh "$user")
cmp build/package/valuefiles_*.deb "$user"/build/package/valuefiles_*.deb
if find "$user" ! -user nobody | grep -q .; then echo "package-bytes.sh: files of another owner in nobody's clone" >&2; exit 1; fi
echo "the three builds are the same bytes"
