#!/bin/sh
# Installs, from Debian's packages, whatever is missing of what the README's
# two commands need: the build (cmake, ninja-build, g++), the tests
# (libgtest-dev, man-db, and libfuse3-dev with fuse3 for the tests' own
# file system).
#   setup.sh ci     also what CI uses: clang and its run-time libraries
#                   for the sanitizers and the fuzzer (the release's own
#                   version of each), clang-tidy, cppcheck,
#                   the shell script checker, gcov, the package tools
#                   (dpkg-dev, lintian, file).
#   setup.sh package  also what scripts/package.sh needs (dpkg-dev,
#                   lintian, file).
#   setup.sh bench  also what bench/run.sh measures with (strace,
#                   valgrind, time).
# Installing needs root: run by another user it asks sudo, where there is
# one.
# Usage: setup.sh [ci | package | bench]
set -eu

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
packageTools() {
    need dpkg-deb dpkg
    need dpkg-shlibdeps dpkg-dev
    need lintian lintian
    need file file
}
case ${1:-} in
ci)
    need clang++ clang
    need clang-tidy clang-tidy
    need cppcheck cppcheck
    need shellcheck shellcheck
    need gcov gcc
    packageTools
    ;;
package) packageTools ;;
bench)
    need strace strace
    need valgrind valgrind
    need /usr/bin/time time
    ;;
"") ;;
*) echo "usage: setup.sh [ci | package | bench]" >&2; exit 2 ;;
esac

install() {
    [ -n "$packages" ] || return 0
    if [ "$(id -u)" -ne 0 ] && ! command -v sudo >/dev/null 2>&1; then
        echo "setup.sh must install$packages: run it as root (su -c '$0${1:+ $1}')" >&2
        exit 1
    fi
    # shellcheck disable=SC2086  # one word per package
    "$(dirname "$0")/apt-install.sh" $packages
    packages=""
}
install "$@"

# The sanitizers' and the fuzzer's run-time libraries come in a package
# named after the release's clang version: link a fuzz target to see.
if [ "${1:-}" = ci ] &&
    ! echo 'extern "C" int LLVMFuzzerTestOneInput(const char *, unsigned long) { return 0; }' |
        clang++ -fsanitize=fuzzer,address -x c++ - -o /dev/null 2>/dev/null; then
    version=$(clang++ -dumpversion)
    packages=" libclang-rt-${version%%.*}-dev"
    install "$@"
fi
