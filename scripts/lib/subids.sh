# shellcheck shell=sh
# Sourced by the scripts whose clean roots live in user namespaces
# (mmdebstrap's and sbuild's unshare modes): they run as an ordinary user
# with subordinate ids, never as root.  Stops, saying why, where the user
# is root or has none.  Ids are found by name or by UID (GID), as
# newuidmap and newgidmap look them up.
refuseWithoutSubordinateIds() {
    if [ "$(id -u)" -eq 0 ]; then
        echo "${0##*/} runs as an ordinary user with subordinate ids, never as root: run it as the checkout's owner" >&2
        exit 2
    fi
    subidsUser=$(id -un)
    if ! subordinate /etc/subuid "$(id -u)" || ! subordinate /etc/subgid "$(id -g)"; then
        echo "${0##*/}: $subidsUser has no subordinate ids, which the unshare modes of mmdebstrap and sbuild need" \
            "(adduser gives each new user some; sudo usermod --add-subuids FIRST-LAST --add-subgids FIRST-LAST $subidsUser" \
            "gives them a range that no other user of /etc/subuid has)" >&2
        exit 1
    fi
}
subordinate() {  # subordinate FILE ID: whether FILE lists ids for the user
    awk -F: -v name="$subidsUser" -v id="$2" '$1 == name || $1 == id { found = 1 } END { exit !found }' "$1" 2>/dev/null
}
