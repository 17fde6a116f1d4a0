# shellcheck shell=sh
# Sourced first by every script, before it moves from where the caller
# stands: -h and --help print the script's usage (its "# Usage:" lines)
# and end it; any other argument that begins with "-" is refused, unless
# the script names it as one of its options.
# Usage: answerUsage [OPTION...] -- ARGUMENT...

usageLines() {
    sed -n 's/^# Usage: /usage: /p' "$0"
}

answerUsage() {
    options=
    while [ $# -gt 0 ] && [ "$1" != -- ]; do
        options="$options $1"
        shift
    done
    [ $# -eq 0 ] || shift
    for argument; do
        case $argument in
        -h | --help)
            usageLines
            exit 0
            ;;
        -*)
            case "$options " in *" $argument "*) continue ;; esac
            echo "${0##*/}: $argument is no option of this script" >&2
            usageLines >&2
            exit 2
            ;;
        esac
    done
}
