#!/bin/sh
# Fuzzes the decimal scanner (seed corpus tests/fuzz/corpus) and the
# escaping of names (tests/fuzz/names) for SECONDS each (default 60), in a
# clang++ build in BUILD-DIRECTORY (default build/fuzz in the checkout; a
# relative one is the caller's).  A crash or a
# mismatch fails the run; the input that caused it is left in
# BUILD-DIRECTORY and the fuzzer's report is printed.
# Usage: fuzz.sh [SECONDS [BUILD-DIRECTORY]]
set -eu
# shellcheck source=scripts/lib/usage.sh
. "$(dirname "$0")/lib/usage.sh"
answerUsage -- "$@"
caller=$PWD
cd "$(dirname "$0")/.."
# shellcheck source=scripts/lib/owner.sh
. scripts/lib/owner.sh
# shellcheck source=scripts/lib/outdir.sh
. scripts/lib/outdir.sh
seconds=${1:-60}
if [ $# -gt 1 ]; then build=$(callersPath "$2" "$caller"); else build=$PWD/build/fuzz; fi

CXX=clang++ cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DVALUEFILES_TESTS=OFF -DVALUEFILES_FUZZ=ON >/dev/null
mkdir -p "$build"
cmake --build "$build" --target scan_fuzz escape_fuzz >"$build/build.log" 2>&1 ||
    { cat "$build/build.log" >&2; exit 1; }
# New inputs go to a scratch corpus; the seed corpus is only read.
for pair in scan_fuzz:corpus escape_fuzz:names; do
    target=${pair%%:*}
    mkdir -p "$build/$target-corpus"
    if "$build/tests/fuzz/$target" -max_total_time="$seconds" -print_final_stats=1 \
        -artifact_prefix="$build/" "$build/$target-corpus" "tests/fuzz/${pair#*:}" >"$build/$target.log" 2>&1; then
        echo "$target: $(grep '^stat::number_of_executed_units' "$build/$target.log")"
    else
        cat "$build/$target.log"
        exit 1
    fi
done
