# shellcheck shell=sh
# Sourced by the scripts that leave results in a directory the user names
# (release.sh, package.sh, debian-package.sh).  Each result is made in a
# private directory of the script's own and then added to the user's
# under its own name, which begins with "valuefiles" and the version;
# nothing else there is read, removed or written.

# Prints path $1 as an absolute one, a relative one taken from directory $2
# (where the caller stands).
callersPath() {
    case $1 in
    /*) printf '%s\n' "$1" ;;
    *) printf '%s/%s\n' "$2" "$1" ;;
    esac
}

# Prints absolute path $1 with the part of it that exists resolved, links
# and all, and the rest as it stands: where a directory not yet made will
# be.
physicalPath() {
    path=$1
    rest=
    while [ ! -d "$path" ]; do
        rest=/${path##*/}$rest
        path=${path%/*}
        [ -n "$path" ] || path=/
    done
    printf '%s%s\n' "$(cd "$path" && pwd -P)" "$rest"
}

# Takes directory $1 for results: made where it is missing; refused where
# it is no directory, or where it or the link that names it belongs to
# another user, who could replace what is added there.
outputDirectory() {
    mkdir -p -- "$1" 2>/dev/null || true
    [ -d "$1" ] || { echo "${0##*/}: $1 is not a directory, and none can be made there" >&2; exit 1; }
    me=$(id -u)
    for owner in "$(stat -c %u -- "$1")" "$(stat -L -c %u -- "$1")"; do
        [ "$owner" = "$me" ] && continue
        echo "${0##*/}: $1 belongs to user $(stat -L -c %U -- "$1") ($owner), not to the one running this: results go only into a directory of one's own" >&2
        exit 1
    done
}

# Adds file $1 to directory $2 under name $3, mode 0644: copied beside it
# under a new name first, then renamed over it in one step, so that a file
# of that name is replaced whole and a link there is replaced, never
# followed.
addResult() {
    partial=$(mktemp -- "$2/$3.XXXXXX")
    if ! cp -- "$1" "$partial" || ! chmod 0644 -- "$partial" || ! mv -f -T -- "$partial" "$2/$3"; then
        rm -f -- "$partial"
        echo "${0##*/}: $3 could not be added to $2" >&2
        exit 1
    fi
}
