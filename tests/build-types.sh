#!/bin/sh
# Every build type builds warning-free (warnings as errors) with g++ and
# with clang++, each in build/types-COMPILER-TYPE.  g++'s Debug and Release
# builds are left out, as the test presets make them.  clang++'s warnings
# come from its front end, whatever the optimisation: its Release build
# (NDEBUG) builds the tests too, as the sanitizers' preset does its Debug
# build; its other types build the programs alone.
# Usage: tests/build-types.sh
set -eu
cd "$(dirname "$0")/.."
for compiler in g++ clang++; do
    for type in Debug Release RelWithDebInfo MinSizeRel; do
        tests=ON
        case "$compiler $type" in
        "g++ Debug" | "g++ Release") continue ;;
        "clang++ Release" | g++*) ;;
        *) tests=OFF ;;
        esac
        dir=build/types-$compiler-$type
        CXX=$compiler cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=$type -DVALUEFILES_WERROR=ON \
            -DVALUEFILES_TESTS=$tests >/dev/null
        cmake --build "$dir" >/dev/null
        if [ "$tests" = ON ]; then echo "$compiler $type: built"; else echo "$compiler $type: the programs built"; fi
    done
done
