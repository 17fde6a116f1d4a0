#!/bin/sh
# Installs, from Debian's packages, whatever of the following is missing:
# the build (cmake, ninja-build, g++), the tests (libgtest-dev, man-db) and
# CI's further checks (clang and libclang-rt-14-dev for the sanitizers and
# the fuzzer, clang-tidy, cppcheck, shellcheck, gcov, dpkg-dev, lintian).
# With the argument "bench", also what bench/run.sh measures with (strace,
# valgrind, time).  Run as root.
# Usage: setup.sh [bench]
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
need clang++ clang
need /usr/lib/llvm-14/lib/clang/14.0.6/lib/linux/libclang_rt.fuzzer-x86_64.a libclang-rt-14-dev
need clang-tidy clang-tidy
need cppcheck cppcheck
need shellcheck shellcheck
need gcov gcc
need dpkg-deb dpkg
need dpkg-shlibdeps dpkg-dev
need lintian lintian
if [ "${1:-}" = bench ]; then
    need strace strace
    need valgrind valgrind
    need /usr/bin/time time
fi

if [ -n "$packages" ]; then
    export DEBIAN_FRONTEND=noninteractive
    apt-get update
    # shellcheck disable=SC2086  # one word per package
    apt-get install -y --no-install-recommends $packages
fi
