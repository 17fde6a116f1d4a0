#!/bin/sh
# Installs what building, testing and benchmarking need, from Debian's
# packages, when it is missing.  Run as root (or through sudo).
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
need clang++ clang
need clang-tidy clang-tidy
need cppcheck cppcheck
need gcov gcc
need /usr/include/gtest/gtest.h libgtest-dev
need /usr/include/gmock/gmock.h libgmock-dev
need /usr/include/benchmark/benchmark.h libbenchmark-dev
need strace strace
need valgrind valgrind
need /usr/bin/time time
need man man-db
need dpkg-deb dpkg
need dpkg-shlibdeps dpkg-dev

if [ -n "$packages" ]; then
    export DEBIAN_FRONTEND=noninteractive
    apt-get update
    # shellcheck disable=SC2086  # one word per package
    apt-get install -y --no-install-recommends $packages
fi
