#!/bin/sh
# Line coverage of the shared files and the three programs by the test
# suite: builds them with gcov instrumentation in BUILD-DIRECTORY (default
# build/coverage in the checkout; a relative one is the caller's), runs
# every test, and prints each source's figure and the total.  Fails when
# the total is below MINIMUM percent (default 95).
# Usage: coverage.sh [BUILD-DIRECTORY [MINIMUM]]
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
if [ $# -gt 0 ]; then build=$(callersPath "$1" "$caller"); else build=$PWD/build/coverage; fi
minimum=${2:-95}

cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DVALUEFILES_COVERAGE=ON >/dev/null
cmake --build "$build" >/dev/null
find "$build" -name '*.gcda' -delete
ctest --test-dir "$build" --output-on-failure -j2 >/dev/null

build=$(cd "$build" && pwd)
report=$build/coverage
rm -rf "$report"
mkdir -p "$report"
total=0
covered=0
# Every source of the programs that the tests ran: the counts the build
# left for it, in its folder's targets.
for counts in "$build"/common/CMakeFiles/*.dir/*.cpp.gcda "$build"/generator/CMakeFiles/*.dir/*.cpp.gcda \
              "$build"/collector/CMakeFiles/*.dir/*.cpp.gcda "$build"/calculator/CMakeFiles/*.dir/*.cpp.gcda; do
    [ -e "$counts" ] || { echo "coverage.sh: the tests left no counts for $counts" >&2; exit 1; }
    source=${counts##*/}
    source=${source%.gcda}
    name=${source%.cpp}
    # gcov writes its annotated copy of the source (*.gcov) where it runs.
    line=$(cd "$report" && LC_ALL=C gcov "$counts" |
           awk '/^File .*\.cpp/ { want = 1 } want && /^Lines executed:/ { print; exit }')
    [ -n "$line" ] || { echo "coverage.sh: gcov gave no figure for $source" >&2; exit 1; }
    # "Lines executed:97.50% of 80"
    percent=${line#Lines executed:}
    percent=${percent%%%*}
    lines=${line##* of }
    printf '%-20s %6s%% of %s lines\n' "$name" "$percent" "$lines"
    total=$((total + lines))
    covered=$(awk -v p="$percent" -v n="$lines" -v c="$covered" 'BEGIN { printf "%d", c + p * n / 100 + 0.5 }')
done
awk -v c="$covered" -v t="$total" -v m="$minimum" 'BEGIN {
    p = 100 * c / t
    printf "%-20s %6.2f%% of %d lines (minimum %d%%)\n", "total", p, t, m
    exit p < m
}'
echo "annotated sources: $report/*.gcov"
