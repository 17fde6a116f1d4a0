# shellcheck shell=sh
# Sourced by the scripts that build in the checkout: they run as the
# checkout's owner, so that no file of another owner is left in it.  Root
# in a checkout that somebody else owns is refused, with the command that
# works.
owner=$(stat -c %u .)
if [ "$(id -u)" -ne "$owner" ] && [ "$(id -u)" -eq 0 ]; then
    echo "$0: this checkout belongs to $(stat -c %U .); run this as that user: sudo -u $(stat -c %U .) $0 $*" >&2
    exit 1
fi
