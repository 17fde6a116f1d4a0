#!/bin/sh
# Line coverage of the shared files and the three programs by the test suite: builds them with
# gcov instrumentation in BUILD-DIRECTORY (default build/coverage), runs
# every test, and prints each program's figure and the total.  Fails when
# the total is below MINIMUM percent (default 95).
# Usage: coverage.sh [BUILD-DIRECTORY [MINIMUM]]
set -eu
cd "$(dirname "$0")/.."
# shellcheck source=scripts/owner.sh
. scripts/owner.sh
build=${1:-build/coverage}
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
for unit in common/decimal:common common/valuefile:common common/lock:common common/inherited:common \
            common/opening:common common/escape:common common/console:common common/writing:common common/listing:common \
            common/program:common \
            generator/gnuRandom:gnuRandom generator/spawnValues:spawnValues \
            collector/PrefixTallyReport:PrefixTallyReport calculator/pairCalc:pairCalc; do
    source=${unit%%:*}
    target=${unit#*:}
    name=${source#*/}
    counts=$build/${source%/*}/CMakeFiles/$target.dir/$name.cpp.gcda
    # gcov writes its annotated copy of the source (*.gcov) where it runs.
    line=$(cd "$report" && gcov "$counts" |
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
