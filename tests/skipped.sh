#!/bin/sh
# Each test that ctest's log shows skipped, with the reason it gave:
# "NAME: REASON", a line each; "none" where none was.
# Usage: skipped.sh CTEST-LOG   (a build's Testing/Temporary/LastTest.log)
set -eu
awk '
    /^[0-9]+\/[0-9]+ Testing: / { name = $3; next }
    / Skipped$/ { reason = 1; next }
    reason && /^(Google Test trace:|\[  SKIPPED \])/ { reason = 0; next }
    reason { print name ": " $0; reason = 0; skipped = 1 }
    END { if (!skipped) print "none" }
' "${1:?usage: skipped.sh CTEST-LOG}"
