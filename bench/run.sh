#!/usr/bin/env bash
# Directory-scale benchmark: spawnValues and PrefixTallyReport, as built
# here (glibc) and as released (static, musl), against the
# system-call floor (bench/floor.c) and against what a user would do
# otherwise (a shell loop writing value files; awk over the files), at
# 1,000, 10,000 and 100,000 files; then pairCalc's instructions per run
# against a C program making the same calls (bench/calls.c).
#
# Prints a table and writes it to BUILD/bench-results.md; with --record it
# also rewrites the tracked bench/results.md.  Asserts nothing: the goal
# lines say whether each goal was met.
#
# Usage: bench/run.sh [--record]
#
# Environment: SIZES (default "1000 10000 100000"), RUNS (timed runs per
# figure, default 5), BUILD (default build/bench).
# shellcheck disable=SC2016  # the single-quoted scripts expand in their own shell
set -euo pipefail
# shellcheck source=scripts/lib/usage.sh
. "$(dirname "$0")/../scripts/lib/usage.sh"
answerUsage --record -- "$@"
cd "$(dirname "$0")/.."
root=$PWD
sizes=${SIZES:-1000 10000 100000}
runs=${RUNS:-5}
build=${BUILD:-build/bench}
record=0
case ${1:-} in
--record) record=1 ;;
"") ;;
*) echo "usage: bench/run.sh [--record]" >&2; exit 2 ;;
esac

for tool in strace valgrind /usr/bin/time cc awk; do
    command -v "$tool" >/dev/null || { echo "bench: $tool is missing (scripts/setup.sh bench installs it)" >&2; exit 1; }
done

cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DVALUEFILES_TESTS=OFF >/dev/null
cmake --build "$build" >/dev/null
bin=$root/$build/bin
# The release's build, against this machine's musl.
# shellcheck source=scripts/lib/targets.sh
. scripts/lib/targets.sh
static=$(dpkg --print-architecture)-musl
buildStatic "$static" "$build-static" || { echo "bench: scripts/setup.sh cross $static installs what it needs" >&2; exit 1; }
sbin=$root/$build-static/bin

work=$(mktemp -d "${TMPDIR:-/tmp}/valuefiles-bench.XXXXXX")
trap 'rm -rf "$work"' EXIT
mkdir "$work/tools"
cc -O2 -Wall -Wextra -Werror -o "$work/tools/floor" bench/floor.c
cc -O2 -Wall -Wextra -Werror -o "$work/tools/calls" bench/calls.c
floor=$work/tools/floor

# The commands measured, each run in its own directory.
shellWrite() {  # COUNT: what a user might write instead of spawnValues
    bash -c 'find . -maxdepth 1 -name "RANDOMS_*" -delete
             RANDOM=42
             for ((k = 0; k < $1; k++)); do printf %d $((RANDOM % 100 + 1)) > "RANDOMS_$k"; done' shellWrite "$1"
}
awkRead() {  # PREFIX: what a user might write instead of PrefixTallyReport
    printf '%s\0' "$1"* | xargs -0 awk '{ s += $1; n++ } END { print n, s }'
}
export -f shellWrite awkRead

# Runs "$@" in directory $1 with no output; prints wall milliseconds.
wall() {
    local dir=$1
    shift
    (
        cd "$dir"
        start=$EPOCHREALTIME
        "$@" >/dev/null 2>&1 || true
        end=$EPOCHREALTIME
        awk -v s="$start" -v e="$end" 'BEGIN { printf "%.1f\n", (e - s) * 1000 }'
    )
}
median() { sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
syscalls() {  # dir command...: system calls of one run, children included
    local dir=$1
    shift
    (cd "$dir" && strace -c -f -o "$work/strace.out" "$@" >/dev/null 2>&1) || true
    awk '$NF == "total" { print $4 }' "$work/strace.out"
}
peakRss() {  # dir command...: median peak resident set in KiB of three runs
    local dir=$1
    shift
    for _ in 1 2 3; do
        (cd "$dir" && /usr/bin/time -f %M -o "$work/rss.out" "$@" >/dev/null 2>&1) || true
        tail -n 1 "$work/rss.out"
    done | median
}
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.3f", a / b }'; }

table="| files | program | median wall ms | × floor | system calls | × floor | peak RSS KiB |
|---:|---|---:|---:|---:|---:|---:|"
goals=""
declare -A rss

row() {  # files name wall calls rss floorWall floorCalls
    table+="
| $1 | $2 | $3 | $(ratio "$3" "$6") | $4 | $(ratio "$4" "$7") | $5 |"
}
goal() {  # description ok
    goals+="- $1: $([ "$2" = 1 ] && echo met || echo NOT MET)
"
}
within() { awk -v a="$1" -v b="$2" -v m="$3" 'BEGIN { print (a <= b * m) ? 1 : 0 }'; }

for n in $sizes; do
    echo "== $n files" >&2
    # Directories in their steady state: each run replaces or reads n files.
    for d in gen gens floor shell read; do rm -rf "${work:?}/$d"; mkdir "$work/$d"; done
    (cd "$work/gen" && "$bin/spawnValues" "$n" >/dev/null)
    (cd "$work/gens" && "$sbin/spawnValues" "$n" >/dev/null)
    (cd "$work/floor" && "$floor" write "$n")
    (cd "$work/shell" && shellWrite "$n")
    (cd "$work/read" && "$bin/spawnValues" "$n" >/dev/null)

    declare -a tg=() tgs=() tf=() ts=() tr=() trs=() tfr=() ta=() tf2=()
    for ((r = 0; r < runs; r++)); do
        tf+=("$(wall "$work/floor" "$floor" write "$n")")
        tg+=("$(wall "$work/gen" "$bin/spawnValues" "$n")")
        tgs+=("$(wall "$work/gens" "$sbin/spawnValues" "$n")")
        ts+=("$(wall "$work/shell" bash -c 'shellWrite "$0"' "$n")")
        tfr+=("$(wall "$work/read" "$floor" read RANDOMS_)")
        tf2+=("$(wall "$work/read" "$floor" count-read RANDOMS_)")
        tr+=("$(wall "$work/read" "$bin/PrefixTallyReport" RANDOMS_)")
        trs+=("$(wall "$work/read" "$sbin/PrefixTallyReport" RANDOMS_)")
        ta+=("$(wall "$work/read" bash -c 'awkRead RANDOMS_')")
    done
    wf=$(printf '%s\n' "${tf[@]}" | median); wg=$(printf '%s\n' "${tg[@]}" | median)
    ws=$(printf '%s\n' "${ts[@]}" | median); wfr=$(printf '%s\n' "${tfr[@]}" | median)
    wr=$(printf '%s\n' "${tr[@]}" | median); wa=$(printf '%s\n' "${ta[@]}" | median)
    wf2=$(printf '%s\n' "${tf2[@]}" | median)
    wgs=$(printf '%s\n' "${tgs[@]}" | median); wrs=$(printf '%s\n' "${trs[@]}" | median)

    cf=$(syscalls "$work/floor" "$floor" write "$n"); cg=$(syscalls "$work/gen" "$bin/spawnValues" "$n")
    cs=$(syscalls "$work/shell" bash -c 'shellWrite "$0"' "$n")
    cfr=$(syscalls "$work/read" "$floor" read RANDOMS_); cr=$(syscalls "$work/read" "$bin/PrefixTallyReport" RANDOMS_)
    cf2=$(syscalls "$work/read" "$floor" count-read RANDOMS_)
    ca=$(syscalls "$work/read" bash -c 'awkRead RANDOMS_')
    cgs=$(syscalls "$work/gens" "$sbin/spawnValues" "$n"); crs=$(syscalls "$work/read" "$sbin/PrefixTallyReport" RANDOMS_)

    mf=$(peakRss "$work/floor" "$floor" write "$n"); mg=$(peakRss "$work/gen" "$bin/spawnValues" "$n")
    ms=$(peakRss "$work/shell" bash -c 'shellWrite "$0"' "$n")
    mfr=$(peakRss "$work/read" "$floor" read RANDOMS_); mr=$(peakRss "$work/read" "$bin/PrefixTallyReport" RANDOMS_)
    mf2=$(peakRss "$work/read" "$floor" count-read RANDOMS_)
    ma=$(peakRss "$work/read" bash -c 'awkRead RANDOMS_')
    mgs=$(peakRss "$work/gens" "$sbin/spawnValues" "$n"); mrs=$(peakRss "$work/read" "$sbin/PrefixTallyReport" RANDOMS_)
    rss[gen$n]=$mg
    rss[read$n]=$mr

    row "$n" "floor: write" "$wf" "$cf" "$mf" "$wf" "$cf"
    row "$n" "**spawnValues**" "$wg" "$cg" "$mg" "$wf" "$cf"
    row "$n" "**spawnValues**, static (musl)" "$wgs" "$cgs" "$mgs" "$wf" "$cf"
    row "$n" "shell loop" "$ws" "$cs" "$ms" "$wf" "$cf"
    row "$n" "floor: read" "$wfr" "$cfr" "$mfr" "$wfr" "$cfr"
    row "$n" "floor: count, then read" "$wf2" "$cf2" "$mf2" "$wfr" "$cfr"
    row "$n" "**PrefixTallyReport**" "$wr" "$cr" "$mr" "$wfr" "$cfr"
    row "$n" "**PrefixTallyReport**, static (musl)" "$wrs" "$crs" "$mrs" "$wfr" "$cfr"
    row "$n" "awk" "$wa" "$ca" "$ma" "$wfr" "$cfr"

    goal "$n files: spawnValues system calls within 1.05x of the floor ($(ratio "$cg" "$cf")x)" "$(within "$cg" "$cf" 1.05)"
    goal "$n files: PrefixTallyReport system calls within 1.05x of the floor ($(ratio "$cr" "$cfr")x)" "$(within "$cr" "$cfr" 1.05)"
    goal "$n files: static spawnValues system calls within 1.05x of the floor ($(ratio "$cgs" "$cf")x)" "$(within "$cgs" "$cf" 1.05)"
    goal "$n files: static PrefixTallyReport system calls within 1.05x of the floor ($(ratio "$crs" "$cfr")x)" "$(within "$crs" "$cfr" 1.05)"
    if [ "$n" -ge 10000 ]; then
        goal "$n files: spawnValues median wall time within 1.10x of the floor ($(ratio "$wg" "$wf")x)" "$(within "$wg" "$wf" 1.10)"
        goal "$n files: PrefixTallyReport median wall time within 1.10x of the floor ($(ratio "$wr" "$wfr")x; $(ratio "$wr" "$wf2")x of the floor that counts first)" "$(within "$wr" "$wfr" 1.10)"
    fi
done

# shellcheck disable=SC2086  # one word per size
set -- $sizes
first=$1
last=${*: -1}
if [ "$first" != "$last" ]; then
    for p in gen:spawnValues read:PrefixTallyReport; do
        growth=$(( ${rss[${p%%:*}$last]} - ${rss[${p%%:*}$first]} ))
        goal "${p#*:} peak RSS grows by less than 512 KiB from $first to $last files ($growth KiB)" \
             "$([ "$growth" -lt 512 ] && echo 1 || echo 0)"
    done
fi

# Instructions per run, start-up included: pairCalc A against bench/calls.c.
echo "== pairCalc instructions" >&2
mkdir -p "$work/calc"
printf 3 >"$work/calc/INPUT1"
printf 4 >"$work/calc/INPUT2"
instructions() {
    (cd "$work/calc" && valgrind --tool=callgrind --callgrind-out-file="$work/callgrind.out" "$@" >/dev/null 2>"$work/callgrind.log")
    awk '/^summary:/ { print $2 }' "$work/callgrind.out"
}
ip=$(instructions "$bin/pairCalc" A)
ic=$(instructions "$work/tools/calls")
goal "pairCalc instructions per run within 1.10x of the C baseline ($(ratio "$ip" "$ic")x)" "$(within "$ip" "$ic" 1.10)"

commit=$(git rev-parse --short HEAD 2>/dev/null || echo unknown)
git diff --quiet HEAD 2>/dev/null || commit+=" (with uncommitted changes)"
cpu=$(awk -F': ' '/^model name/ { print $2; exit }' /proc/cpuinfo)
report="# Benchmark results

- date: $(date -u '+%Y-%m-%d %H:%M UTC')
- machine: $(uname -srm), $(nproc) cores, ${cpu:-unknown CPU}, $(df -T "$work" | awk 'NR == 2 { print $2 }') file system
- commit: $commit
- build: Release (\`$build\`) and the release's static build against musl (\`$build-static\`), $runs timed runs per figure; system calls from \`strace -c -f\`, peak RSS from \`/usr/bin/time -f %M\`

$table

| program | instructions per run (callgrind) | × baseline |
|---|---:|---:|
| C baseline (bench/calls.c) | $ic | 1.000 |
| **pairCalc A** | $ip | $(ratio "$ip" "$ic") |

## Goals

$goals"
printf '%s\n' "$report" | tee "$build/bench-results.md"
if [ "$record" = 1 ]; then
    cp "$build/bench-results.md" bench/results.md
fi
