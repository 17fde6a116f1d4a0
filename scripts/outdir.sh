# shellcheck shell=sh
# Sourced by the scripts that write into a directory the user names
# (release.sh, package.sh).  Only what a script of the project made there
# is ever removed: each name is noted in DIR/.valuefiles-made before it is
# made, and a directory that holds anything not noted there is refused.

outputMark=.valuefiles-made

# Prints DIR as an absolute path, a relative one taken from directory $2
# (where the caller stands).
callersPath() {
    case $1 in
    /*) printf '%s\n' "$1" ;;
    *) printf '%s/%s\n' "$2" "$1" ;;
    esac
}

# Takes directory $1 for this run's output: made where it is missing; where
# it exists, refused unless everything in it was noted by an earlier run,
# which is then removed.
claimOutput() {
    if [ ! -e "$1" ]; then
        mkdir -p "$1"
        : >"$1/$outputMark"
        return 0
    fi
    [ -d "$1" ] || { echo "$0: $1 is not a directory" >&2; exit 1; }
    # A name with a line feed in it lists as pieces that are not noted:
    # refused too.
    foreign=$(find "$1" -mindepth 1 -maxdepth 1 ! -name "$outputMark" -printf '%f\n' |
        if [ -f "$1/$outputMark" ]; then grep -vxF -f "$1/$outputMark"; else cat; fi) || true
    if [ -n "$foreign" ]; then
        printf '%s: %s holds what no run of it made; nothing is removed (name another directory, or empty this one):\n' "$0" "$1" >&2
        printf '%s\n' "$foreign" | sed 's/^/  /' >&2
        exit 1
    fi
    if [ -f "$1/$outputMark" ]; then
        while IFS= read -r name; do
            case $name in "" | . | .. | */*) continue ;; esac
            rm -rf --one-file-system "${1:?}/$name"
        done <"$1/$outputMark"
    fi
    : >"$1/$outputMark"
}

# Notes names in output directory $1 before they are made: made NAME...
made() {
    directory=$1
    shift
    printf '%s\n' "$@" >>"$directory/$outputMark"
}

# Refuses a git checkout with changes that are not committed, naming them:
# what is built from it would carry the committed version's name.  A copy
# without git (an exported tarball) has nothing to compare and is built as
# it is.
refuseUncommitted() {
    git rev-parse --is-inside-work-tree >/dev/null 2>&1 || return 0
    changed=$(git status --porcelain --untracked-files=all)
    [ -n "$changed" ] || return 0
    echo "$0: the checkout has changes that are not committed; commit them first, or stash them:" >&2
    printf '%s\n' "$changed" | sed 's/^/  /' >&2
    exit 1
}
