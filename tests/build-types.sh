#!/bin/sh
# Every build type builds warning-free (warnings as errors) with g++ and
# with clang++, each in build/types-COMPILER-TYPE; g++'s Debug and Release
# builds are left out, as the test presets make them.
# Usage: tests/build-types.sh
set -eu
cd "$(dirname "$0")/.."
for compiler in g++ clang++; do
    for type in Debug Release RelWithDebInfo MinSizeRel; do
        case "$compiler $type" in "g++ Debug" | "g++ Release") continue ;; esac
        dir=build/types-$compiler-$type
        CXX=$compiler cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=$type -DVALUEFILES_WERROR=ON >/dev/null
        cmake --build "$dir" >/dev/null
        echo "$compiler $type: built"
    done
done
