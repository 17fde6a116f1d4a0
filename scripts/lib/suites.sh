# shellcheck shell=sh
# Sourced by debian-root.sh and debian-package.sh: what a Debian suite is,
# and what apt needs for one.

# Whether $1 is a Debian suite: one of the archive's suites or a codename
# that distro-info-data lists (its "series" column, not the column's
# title), one whole name of letters, never anything that could be a path.
# Says so and fails where it is not.
debianSuite() {
    case $1 in
    stable | testing | unstable | sid) return 0 ;;
    "" | *[!a-z]*) ;;
    *) tail -n +2 /usr/share/distro-info/debian.csv | cut -d, -f3 | grep -qxF -- "$1" && return 0 ;;
    esac
    echo "${0##*/}: $1 is not a Debian suite" >&2
    return 1
}

# The apt option that a root of suite $1 needs, if any: a suite that changes
# every day may be served with a Release file that has just expired, which
# is accepted there.
suiteAptOption() {
    case $1 in
    testing | unstable | sid) echo 'Acquire::Check-Valid-Until false' ;;
    esac
}
