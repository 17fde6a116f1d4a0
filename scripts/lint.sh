#!/bin/sh
# Static analysis: clang-tidy (checks in .clang-tidy) and cppcheck over the
# programs and the test harness, shellcheck over the scripts.  Needs a
# configured build directory for its compile commands.
# Usage: lint.sh BUILD-DIRECTORY
set -eu
cd "$(dirname "$0")/.."
build=${1:?usage: lint.sh BUILD-DIRECTORY}

sources="generator/spawnValues.cpp collector/PrefixTallyReport.cpp calculator/pairCalc.cpp"

echo "clang-tidy"
# shellcheck disable=SC2086  # one word per file
clang-tidy --quiet -p "$build" $sources tests/harness.cpp

echo "cppcheck"
# constParameter asks for a const argv in main, which its signature does
# not allow; useStlAlgorithm is a matter of taste.
# shellcheck disable=SC2086
cppcheck --quiet --error-exitcode=1 --inline-suppr --std=c++20 --language=c++ \
    --enable=warning,style,performance,portability \
    --suppress=constParameter --suppress=useStlAlgorithm \
    $sources tests/harness.cpp

echo "shellcheck"
shellcheck scripts/*.sh tests/*.sh bench/*.sh .ci/run
