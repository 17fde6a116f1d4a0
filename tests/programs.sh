#!/bin/sh
# Every test but this one needs the programs it runs: where the
# environment's VALUEFILES_PROGRAMS names a directory, each of the three
# must be there, or the suite stops here, naming what is missing.
set -eu
[ -n "${VALUEFILES_PROGRAMS:-}" ] || exit 0
missing=0
for program in spawnValues PrefixTallyReport pairCalc; do
    if [ ! -f "$VALUEFILES_PROGRAMS/$program" ] || [ ! -x "$VALUEFILES_PROGRAMS/$program" ]; then
        echo "VALUEFILES_PROGRAMS=$VALUEFILES_PROGRAMS has no program $program" >&2
        missing=1
    fi
done
exit $missing
