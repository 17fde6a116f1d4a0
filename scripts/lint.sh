#!/bin/sh
# Static analysis: clang-tidy (checks in .clang-tidy) and cppcheck over the
# shared module, the programs and the test harness (every source that the
# build compiles but the tests' tables and the fuzz targets), shellcheck
# over the scripts.  Needs a configured build directory for its compile
# commands (a relative one is the caller's).
# Usage: lint.sh BUILD-DIRECTORY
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
build=$(callersPath "${1:?usage: lint.sh BUILD-DIRECTORY}" "$caller")
if [ ! -f "$build/compile_commands.json" ]; then
    echo "lint.sh: $1 is not a configured build directory (it has no compile_commands.json); the test command configures build/test: cmake --workflow --preset test" >&2
    exit 1
fi

# The build's own list of what it compiles, relative to the checkout.
sources=$(python3 -c '
import json, os, sys
top = os.getcwd()
names = sorted({os.path.relpath(c["file"], top) for c in json.load(open(sys.argv[1]))})
print(" ".join(n for n in names if not n.endswith("_test.cpp") and not n.startswith("tests/fuzz/")))
' "$build/compile_commands.json")

echo "clang-tidy"
# Only findings are shown: clang-tidy counts the warnings it suppressed in
# system headers on every file, and from version 21 on names each file.
log=$(mktemp)
trap 'rm -f "$log"' EXIT
# shellcheck disable=SC2086  # one word per file
if ! clang-tidy --quiet -p "$build" $sources >"$log" 2>&1; then
    grep -v -e 'warnings generated\.$' -e '^\[[0-9]*/[0-9]*\] Processing file ' "$log"
    exit 1
fi
grep -v -e 'warnings generated\.$' -e '^\[[0-9]*/[0-9]*\] Processing file ' "$log" || true

echo "cppcheck"
# constParameter asks for a const argv in main, which its signature does
# not allow; useStlAlgorithm is a matter of taste, as is newer versions'
# uninitMemberVarNoCtor, which asks every member of a plain struct for an
# initializer of its own (the structs here are filled whole where they are
# made); newer versions say where they limit their analysis, which is no
# finding; the system's headers (fuse3's) are not this project's to change.
# The version comes from the build.
# shellcheck disable=SC2086
cppcheck --quiet --error-exitcode=1 --inline-suppr --std=c++20 --language=c++ \
    --enable=warning,style,performance,portability \
    --suppress=constParameter --suppress=useStlAlgorithm --suppress=uninitMemberVarNoCtor \
    --suppress=normalCheckLevelMaxBranches \
    --suppress='*:/usr/include/*' \
    -DVALUEFILES_VERSION='"0"' \
    -I/usr/include/fuse3 -Icommon -Igenerator $sources

echo "shellcheck"
shellcheck -x scripts/*.sh scripts/lib/*.sh scripts/root-hooks/*.sh tests/*.sh tests/lib/*.sh bench/*.sh .ci/run
