#!/bin/sh
# Fuzzes the decimal scanner for SECONDS (default 60) from the seed corpus
# in tests/fuzz/corpus, in a clang++ build in BUILD-DIRECTORY (default
# build/fuzz).  A crash or a mismatch fails the run; the input that caused
# it is left in BUILD-DIRECTORY and the fuzzer's report is printed.
# Usage: fuzz.sh [SECONDS [BUILD-DIRECTORY]]
set -eu
cd "$(dirname "$0")/.."
# shellcheck source=scripts/owner.sh
. scripts/owner.sh
seconds=${1:-60}
build=${2:-build/fuzz}

CXX=clang++ cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DVALUEFILES_TESTS=OFF -DVALUEFILES_FUZZ=ON >/dev/null
mkdir -p "$build"
cmake --build "$build" --target scan_fuzz >"$build/build.log" 2>&1 || { cat "$build/build.log" >&2; exit 1; }
# New inputs go to a scratch corpus; the seed corpus is only read.
mkdir -p "$build/fuzz-corpus"
if "$build/tests/fuzz/scan_fuzz" -max_total_time="$seconds" -print_final_stats=1 \
    -artifact_prefix="$build/" "$build/fuzz-corpus" tests/fuzz/corpus >"$build/fuzz.log" 2>&1; then
    grep '^stat::number_of_executed_units' "$build/fuzz.log"
else
    cat "$build/fuzz.log"
    exit 1
fi
