# shellcheck shell=sh
# Sourced by the checks that root runs as an ordinary user with
# subordinate ids (CI's machine has no user but root): the user sbuild,
# which older sbuild packages make (in a clean root whose package makes
# none, it is made here; sbuild's unshare mode makes the user's name its
# builder in its root, which fails for a name the root has of its own,
# such as nobody).  Its subordinate ids are seen only by a mount namespace
# of its own (/etc/subuid and /etc/subgid bound over there): nothing of
# the machine changes.  On the machine it gets 200,000, so that a clean
# root of its own holds the 65,536 that a nested one takes.

# builderCopy SCRATCH: in SCRATCH, a directory that sbuild may enter, a
# copy of the source that sbuild owns (as git lists it; without git, all
# of it), its home and its ids.
builderCopy() {
    if ! id sbuild >/dev/null 2>&1; then
        if [ ! -e /etc/valuefiles-clean-root ]; then
            echo "${0##*/}: there is no user sbuild (scripts/setup.sh debian installs sbuild, whose older packages make it); without it, run this in a clean root (scripts/debian-root.sh SUITE COMMAND), where it is made" >&2
            exit 1
        fi
        useradd --system --user-group --no-create-home --home-dir /nonexistent --shell /usr/sbin/nologin sbuild
    fi
    mkdir "$1/copy" "$1/home"
    sourceTar | tar -xf - -C "$1/copy"
    chown -R sbuild "$1/copy" "$1/home"
    if [ -e /etc/valuefiles-clean-root ]; then count=65536; else count=200000; fi
    echo "sbuild:100000:$count" >"$1/ids"
}

# asBuilder SCRATCH COMMAND...: COMMAND as sbuild (tests/lib/as-user.sh),
# in its copy (made by builderCopy), with its home and ids; the rest of
# the environment kept.  Run from the top of the source.  It takes the
# place of the shell that runs it: (asBuilder ...) goes on.
asBuilder() {
    # shellcheck disable=SC2016  # expanded by the inner shell
    exec unshare --mount --propagation private sh -euc '
        . tests/lib/as-user.sh
        mount --bind "$1/ids" /etc/subuid
        mount --bind "$1/ids" /etc/subgid
        cd "$1/copy"
        home=$1/home
        shift
        asUser sbuild "$home" "$@"' sh "$@"
}
