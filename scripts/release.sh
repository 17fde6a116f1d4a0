#!/bin/sh
# Makes the release: for every musl target of the release this runs on
# (cross.sh --list), valuefiles-VERSION-ARCH-linux-musl.tar.gz, holding in
# valuefiles-VERSION-ARCH-linux-musl/ the three static programs (bin/),
# their manuals (share/man/), the README and the license, and
# valuefiles-VERSION-SHA256SUMS, their checksums.  They are built in a
# private directory and then added to DIRECTORY (default build/release in
# the checkout; made where missing; a relative one is the caller's), each
# under its own name, replacing only a file of that name: nothing else
# there is read, removed or written.  From the same source the same
# bytes, for every user, path and umask: the programs' build maps paths
# away, and the archives have the time of debian/changelog's top entry,
# owner and group 0, fixed modes and sorted names.  Prints each program's
# size, then the directory as its last line.  What each target needs:
# scripts/setup.sh cross, as root.  The checkout's changes must be
# committed.
# Usage: release.sh [DIRECTORY]
set -eu
# shellcheck source=scripts/lib/usage.sh
. "$(dirname "$0")/lib/usage.sh"
answerUsage -- "$@"
caller=$PWD
cd "$(dirname "$0")/.."
# shellcheck source=scripts/lib/targets.sh
. scripts/lib/targets.sh
# shellcheck source=scripts/lib/owner.sh
. scripts/lib/owner.sh
# shellcheck source=scripts/lib/outdir.sh
. scripts/lib/outdir.sh
# shellcheck source=scripts/lib/checkout.sh
. scripts/lib/checkout.sh
if [ $# -gt 0 ]; then out=$(callersPath "$1" "$caller"); else out=$PWD/build/release; fi
refuseUncommitted "$out"

version=$(dpkg-parsechangelog --show-field Version)
stamp=$(dpkg-parsechangelog --show-field Timestamp)
targets=$(releaseTargets)
outputDirectory "$out"
work=$(mktemp -d "${TMPDIR:-/tmp}/valuefiles-release.XXXXXX")
trap 'rm -rf --one-file-system "$work"' EXIT
trap 'exit 130' INT TERM HUP

results=
for target in $targets; do
    case $target in *-musl) ;; *) continue ;; esac
    arch=${target%-musl}
    name=valuefiles-$version-$arch-linux-musl
    buildStatic "$target" "$work/build-$arch" || {
        echo "release.sh: $target's programs were not built; the lines above say why" >&2
        exit 1
    }
    tree=$work/tree/$name
    mkdir -p "$tree/bin" "$tree/share/man/man1" "$tree/share/man/man7"
    for program in spawnValues PrefixTallyReport pairCalc; do
        cp "$work/build-$arch/bin/$program" "$tree/bin/"
        printf '%-10s %-18s %7d bytes\n' "$arch" "$program" "$(wc -c <"$tree/bin/$program")"
    done
    cp man/*.1 "$tree/share/man/man1/"
    cp man/valuefiles.7 "$tree/share/man/man7/"
    cp README.md LICENSE "$tree/"
    chmod -R u=rwX,go=rX "$tree"
    tar -C "$work/tree" --sort=name --format=gnu --mtime="@$stamp" --owner=0 --group=0 --numeric-owner \
        -cf - "$name" | gzip -9n >"$work/$name.tar.gz"
    results="$results $name.tar.gz"
done
sums=valuefiles-$version-SHA256SUMS
# shellcheck disable=SC2086  # one word per archive
(cd "$work" && sha256sum $results >"$sums")
for result in $results $sums; do
    addResult "$work/$result" "$out" "$result"
done
echo "$out"
