# shellcheck shell=sh
# Sourced by the scripts that build in the checkout: they run as the
# checkout's owner, so that no file of another owner is left in it.  Root
# in a checkout that somebody else owns is refused, with a command that
# works when pasted: its words quoted, run through sudo where there is one.
owner=$(stat -c %u .)
if [ "$(id -u)" -ne "$owner" ] && [ "$(id -u)" -eq 0 ]; then
    ownerName=$(stat -c %U .)
    # Each word in single quotes, a quote inside as '\''.
    pasted=
    for word in "$0" "$@"; do
        pasted="$pasted '$(printf '%s' "$word" | sed "s/'/'\\\\''/g")'"
    done
    if [ "${SUDO_USER:-}" = "$ownerName" ]; then
        how="leave sudo out:$pasted"
    elif command -v sudo >/dev/null 2>&1; then
        how="sudo -u '$ownerName'$pasted"
    else
        how="runuser -u '$ownerName' --$pasted"
    fi
    echo "$0: this checkout belongs to $ownerName; run this as that user: $how" >&2
    exit 1
fi
