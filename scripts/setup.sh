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
#   setup.sh debian  also what scripts/debian-package.sh and
#                   scripts/debian-root.sh need (sbuild,
#                   mmdebstrap, autopkgtest, uidmap, distro-info-data,
#                   dpkg-dev, iproute2).
#   setup.sh bench  also what bench/run.sh measures with (strace,
#                   valgrind, time).
#   setup.sh cross [TARGET...]  also the cross set-up of each target
#                   (all of the release's by default): scripts/cross-setup.sh.
# Installing needs root: run by another user it asks sudo, where there is
# one.
# Usage: setup.sh [ci | package | debian | bench | cross [TARGET...]]
set -eu
# shellcheck source=scripts/lib/usage.sh
. "$(dirname "$0")/lib/usage.sh"
answerUsage -- "$@"
scripts=$(cd "$(dirname "$0")" && pwd)

# shellcheck source=scripts/lib/packages.sh
. "$scripts/lib/packages.sh"
need cmake cmake
need ninja ninja-build
need g++ g++
need /usr/include/gtest/gtest.h libgtest-dev
need man man-db
need /usr/include/fuse3/fuse.h libfuse3-dev
need fusermount3 fuse3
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
*) usageLines >&2; exit 2 ;;
esac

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
exec "$scripts/cross-setup.sh" "$@"
