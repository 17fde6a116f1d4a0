#!/bin/sh
# The typical road through the three programs, in a scratch directory:
# generate ten values, collect their count and sum, divide the one by the
# other.
# Usage: demo.sh DIRECTORY-HOLDING-THE-PROGRAMS
set -eu
# shellcheck source=scripts/lib/usage.sh
. "$(dirname "$0")/lib/usage.sh"
answerUsage -- "$@"

bin=$(cd "${1:?usage: demo.sh BINDIR}" && pwd)
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
cd "$scratch"

echo "== spawnValues 10 42 100 1"
"$bin/spawnValues" 10 42 100 1
echo "== PrefixTallyReport RANDOMS_"
"$bin/PrefixTallyReport" RANDOMS_
echo
echo "== OUTPUTSUM -> INPUT1, OUTPUTNUMBER -> INPUT2"
cp OUTPUTSUM INPUT1
cp OUTPUTNUMBER INPUT2
echo "== pairCalc D"
"$bin/pairCalc" D
echo "== OUTPUT holds $(cat OUTPUT)"
