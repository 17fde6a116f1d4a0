# shellcheck shell=sh
# Sourced by the checks that run a command as another user (root runs
# them): asUser USER HOME COMMAND... runs COMMAND as USER, in USER's own
# group alone, with HOME as its home.  It takes the place of the shell
# that runs it: (asUser ...) goes on.
asUser() {
    asUserName=$1
    asUserHome=$2
    shift 2
    exec setpriv --reuid="$asUserName" --regid="$(id -g "$asUserName")" --clear-groups env HOME="$asUserHome" "$@"
}
