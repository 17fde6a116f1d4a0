# shellcheck shell=sh
# Sourced by debian-root.sh, debian-package.sh and lib/targets.sh: Debian's
# main archive as this machine's apt has it, asked of apt alone.

# The Release files of the main archive's enabled package indexes, a line
# each: the archive's URI, its codename and the Release file in apt's lists
# (InRelease, or Release where it is signed apart).  apt picks the indexes
# by their Release files' own Origin and Label, so that a third party's
# archive, Debian's security or backports archive and a disabled source
# give none, and an archive not yet fetched (apt-get update) gives none
# either; a release's updates ("-updates") are left out.  A CODENAME ($1)
# keeps that release's alone.
# shellcheck disable=SC2120  # CODENAME may be left out
debianReleases() {
    # shellcheck disable=SC2016  # apt's own fields
    LC_ALL=C apt-get indextargets --format '$(REPO_URI) $(CODENAME) $(METAKEY) $(FILENAME)' \
        'Origin: Debian' 'Label: Debian' 'Identifier: Packages' ${1+"Codename: $1"} 2>/dev/null |
        awk '$2 !~ /-/ {
            # apt names a list after its URI: the index file is the Release
            # file'\''s stem and the index key, with "_" for "/".
            file = $0
            sub(/^[^ ]* [^ ]* [^ ]* /, "", file)
            key = $3
            gsub("/", "_", key)
            at = index(file, key)
            line = $1 " " $2 " " substr(file, 1, at - 1)
            if (at > 0 && !seen[line]++) print line
        }' |
        while read -r uri codename stem; do
            for file in "${stem}InRelease" "${stem}Release"; do
                [ ! -f "$file" ] || { echo "$uri $codename $file"; break; }
            done
        done
}

# The mirror of the main archive; fails, saying so, where there is none.
debianMirror() {
    # shellcheck disable=SC2119  # of any release
    mirror=$(debianReleases | awk '{ print $1; exit }')
    [ -n "$mirror" ] || { echo "${0##*/}: no enabled source of Debian's main archive in this machine's apt" >&2; return 1; }
    echo "$mirror"
}
