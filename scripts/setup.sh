#!/bin/sh
# Installs, from Debian's packages, whatever is missing of what the README's
# two commands need: the build (cmake, ninja-build, g++), the tests
# (libgtest-dev, man-db, and libfuse3-dev with fuse3 for the tests' own
# file system).
#   setup.sh ci     also what CI uses: clang and its run-time libraries
#                   for the sanitizers and the fuzzer (the release's own
#                   version of each), clang-tidy, cppcheck,
#                   the shell script checker, gcov, python3 and the locale
#                   sources for the check of the set-up, mmdebstrap and
#                   distro-info-data for the clean roots, the package tools
#                   (build-essential, dpkg-dev, debhelper, lintian, file)
#                   and the Debian way's (as for debian).
#   setup.sh package  also what scripts/package.sh needs (build-essential,
#                   dpkg-dev, debhelper, lintian, file).
#   setup.sh debian  also what scripts/debian-package.sh needs (sbuild,
#                   mmdebstrap, autopkgtest, uidmap, distro-info-data,
#                   dpkg-dev, iproute2).
#   setup.sh bench  also what bench/run.sh measures with (strace,
#                   valgrind, time).
#   setup.sh cross [TARGET...]  also what scripts/cross.sh and
#                   scripts/release.sh need for each target (all of the
#                   release's by default): Debian's cross compiler (with
#                   its own C library), qemu-user (its emulators, which
#                   cross.sh names; none is registered with the kernel),
#                   file; for ARCH-musl,
#                   musl-dev:ARCH, for which ARCH is added to dpkg (nothing
#                   else of it is installed).
# Installing needs root: run by another user it asks sudo, where there is
# one.
# Usage: setup.sh [ci | package | debian | bench | cross [TARGET...]]
set -eu
# shellcheck source=scripts/lib/usage.sh
. "$(dirname "$0")/lib/usage.sh"
answerUsage -- "$@"
scripts=$(cd "$(dirname "$0")" && pwd)

packages=""
need() {  # need COMMAND-OR-FILE PACKAGE
    case $1 in
    /*) [ -e "$1" ] || packages="$packages $2" ;;
    *) command -v "$1" >/dev/null 2>&1 || packages="$packages $2" ;;
    esac
}
need cmake cmake
need ninja ninja-build
need g++ g++
need /usr/include/gtest/gtest.h libgtest-dev
need man man-db
need /usr/include/fuse3/fuse.h libfuse3-dev
need fusermount3 fuse3
# A package that no command or file of its own shows: asked of dpkg.
needPackage() {  # needPackage PACKAGE
    [ "$(dpkg-query -W -f='${db:Status-Status}' "$1" 2>/dev/null)" = installed ] || packages="$packages $1"
}
packageTools() {
    # Every source package builds with build-essential, which dpkg-buildpackage checks for.
    needPackage build-essential
    need dpkg-buildpackage dpkg-dev
    need dh debhelper
    need lintian lintian
    need file file
}
debianTools() {
    need sbuild sbuild
    need mmdebstrap mmdebstrap
    need autopkgtest autopkgtest
    need newuidmap uidmap
    need /usr/share/distro-info/debian.csv distro-info-data
    # What sbuild runs in its unshare mode, which not every release's
    # sbuild brings: dpkg-source, and ip for the build's network namespace.
    need dpkg-source dpkg-dev
    need /bin/ip iproute2
}
case ${1:-} in
ci)
    need clang++ clang
    need clang-tidy clang-tidy
    need cppcheck cppcheck
    need shellcheck shellcheck
    need gcov gcc
    # The check of the set-up holds apt's locks with python3, and makes a
    # German locale from the locale sources.
    need python3 python3
    needPackage locales
    packageTools
    debianTools
    ;;
package) packageTools ;;
debian) debianTools ;;
bench)
    need strace strace
    need valgrind valgrind
    need /usr/bin/time time
    ;;
cross) ;;
"") ;;
*) echo "usage: setup.sh [ci | package | debian | bench | cross [TARGET...]]" >&2; exit 2 ;;
esac

install() {
    [ -n "$packages" ] || return 0
    if [ "$(id -u)" -ne 0 ] && ! command -v sudo >/dev/null 2>&1; then
        echo "setup.sh must install$packages: run it as root (su -c '$0${1:+ $1}')" >&2
        exit 1
    fi
    # shellcheck disable=SC2086  # one word per package
    "$scripts/apt-install.sh" $packages
    packages=""
}
install "${1:-}"

# The sanitizers' and the fuzzer's run-time libraries come in a package
# named after the release's clang version: link a fuzz target to see.
if [ "${1:-}" = ci ] &&
    ! echo 'extern "C" int LLVMFuzzerTestOneInput(const char *, unsigned long) { return 0; }' |
        clang++ -fsanitize=fuzzer,address -x c++ - -o /dev/null 2>/dev/null; then
    version=$(clang++ -dumpversion)
    packages=" libclang-rt-${version%%.*}-dev"
    install ci
fi

[ "${1:-}" = cross ] || exit 0
shift
cd "$scripts/.."
# shellcheck source=scripts/lib/targets.sh
. scripts/lib/targets.sh
as_root=
[ "$(id -u)" -eq 0 ] || as_root=sudo
native=$(dpkg --print-architecture)
named=$#
if [ $# -eq 0 ]; then
    architectures=$(releaseArchitectures)
    # shellcheck disable=SC2046,SC2086  # one word per target
    set -- $architectures $(for arch in "$native" $architectures; do echo "$arch-musl"; done)
fi
for target in "$@"; do
    isReleaseTarget "$target" || { echo "setup.sh: $target is no target of $(releaseName)" >&2; exit 2; }
done

# A musl target's C library is its architecture's musl-dev, which dpkg
# takes once the architecture is added (only musl of it is installed), and
# apt once it has read the lists again (below, whether or not anything else
# is installed).
foreign=
for target in "$@"; do
    arch=${target%-musl}
    if [ "$arch" = "$target" ] || [ "$arch" = "$native" ]; then continue; fi
    foreign=1
    dpkg --print-foreign-architectures | grep -qx "$arch" || $as_root dpkg --add-architecture "$arch"
done

# dpkg-architecture names each target's tools.
need dpkg-architecture dpkg-dev
[ -z "$packages" ] || install cross
need file file
musl=
for target in "$@"; do
    arch=${target%-musl}
    crossTools "$arch" || { echo "setup.sh: no cross compiler is known here for $arch" >&2; exit 2; }
    command -v "$triplet-g++" >/dev/null 2>&1 || packages="$packages g++-$triplet"
    [ "$arch" = "$target" ] || musl="$musl $arch"
    [ "$arch" != "$native" ] || continue
    # The suite runs another architecture's programs through qemu-user's
    # emulator by name (cross.sh): nothing is registered with the kernel.
    need "$qemu" qemu-user
done
if [ -z "$packages" ] && [ -n "$foreign" ]; then
    "$scripts/apt-install.sh" --update >/dev/null
elif ! (install cross); then
    echo "setup.sh: the cross tools of $* cannot be installed from $(releaseName) (apt's lines above)" >&2
    exit 1
fi
packages=""

# musl-dev of each architecture for which the release has it (apt knows
# now); one for which it has none is refused where named, and only noted
# where the targets are all of the release's.
if [ -n "$musl" ]; then
    # shellcheck disable=SC2046  # one word per package
    has=" $(apt-cache show --no-all-versions $(for arch in $musl; do echo "musl-dev:$arch"; done) 2>/dev/null |
        sed -n 's/^Architecture: //p' | tr '\n' ' ')"
    for arch in $musl; do
        case $has in
        *" $arch "*) dpkg -s "musl-dev:$arch" >/dev/null 2>&1 || packages="$packages musl-dev:$arch" ;;
        *) if [ "$named" -gt 0 ]; then
               echo "setup.sh: $(releaseName) has no musl for $arch" >&2
               exit 1
           fi
           echo "setup.sh: $(releaseName) has no musl for $arch: no $arch-musl target" ;;
        esac
    done
    if ! (install cross); then
        echo "setup.sh: musl for$musl cannot be installed from $(releaseName) (apt's lines above)" >&2
        exit 1
    fi
fi

