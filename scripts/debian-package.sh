#!/bin/sh
# The package built, checked and tested as Debian does its own, inside a
# clean root (scripts/debian-root.sh SUITE sh scripts/debian-package.sh
# runs it there, as root): the build dependencies alone, installed from the
# source package; the source and binary packages built by an ordinary user;
# lintian on both (any error or warning fails); autopkgtest against the
# built package; reprotest over the binary package's build, to the same
# bytes.  It installs packages and makes a user: it runs only in a root
# that debian-root.sh made for it.
set -eu
cd "$(dirname "$0")/.."
if [ ! -e /etc/valuefiles-clean-root ]; then
    echo "debian-package.sh changes the system it runs on: it runs only in a clean root (sudo scripts/debian-root.sh trixie sh scripts/debian-package.sh)" >&2
    exit 2
fi
export DEBIAN_FRONTEND=noninteractive
apt-get -q update
apt-get -q install -y --no-install-recommends dpkg-dev
apt-get -q build-dep -y --no-install-recommends ./
# The builder: an ordinary user, in a copy of the source that it owns.
useradd --create-home builder
work=/home/builder/work
mkdir -p "$work/valuefiles"
cp -a . "$work/valuefiles"
chown -R builder:builder "$work"
echo "== dpkg-buildpackage (source and binary), as an ordinary user"
su builder -c "cd $work/valuefiles && DEB_BUILD_OPTIONS=parallel=2 dpkg-buildpackage -us -uc" >"$work/build.log" 2>&1 ||
    { cat "$work/build.log"; exit 1; }
grep -E 'tests passed|did not run|Skipped' "$work/build.log" || true
ls "$work"

echo "== lintian, source and binary"
apt-get -q install -y --no-install-recommends lintian >/dev/null
su builder -c "lintian --fail-on error,warning $work/valuefiles_*.changes"

echo "== autopkgtest against the built package"
apt-get -q install -y --no-install-recommends autopkgtest >/dev/null
autopkgtest "$work"/valuefiles_*.deb "$work/valuefiles" -- null

echo "== reprotest"
apt-get -q install -y --no-install-recommends reprotest disorderfs faketime locales-all diffoscope-minimal >/dev/null
cd "$work/valuefiles"
# Left out: domain_host, which needs a user namespace, which a chroot is
# denied; user_group, whose second build, as another user, cannot install
# dpkg-genbuildinfo's file beside the build (the package built by root and
# by an ordinary user is compared by CI instead).
# fileordering too where FUSE cannot be used (no /dev/fuse).
fileordering=
if [ ! -c /dev/fuse ]; then
    echo "reprotest: file order left out: there is no /dev/fuse here"
    fileordering=--vary=-fileordering
fi
reprotest --vary=-user_group --vary=-domain_host $fileordering \
    -c 'DEB_BUILD_OPTIONS="nocheck parallel=2" dpkg-buildpackage -b --no-sign' . '../*.deb' -- null
