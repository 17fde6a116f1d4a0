#!/bin/sh
# Makes the release: for every musl target of the release this runs on
# (cross.sh --list), valuefiles-VERSION-ARCH-linux-musl.tar.gz in
# DIRECTORY (default build/release in the checkout; a relative one is taken
# from where the caller stands), holding in
# valuefiles-VERSION-ARCH-linux-musl/ the three static programs (bin/),
# their manuals (share/man/), the README and the license, and SHA256SUMS
# beside them.  From the same source the same bytes, for every user, path
# and umask: the programs' build maps paths away, and the archives have the
# time of debian/changelog's top entry, owner and group 0, fixed modes and
# sorted names.  Prints each program's size, then the directory as its
# last line.  What each target needs: scripts/setup.sh cross, as root.
# DIRECTORY must be new, empty or an earlier release's (scripts/outdir.sh),
# and the checkout's changes committed.
# Usage: release.sh [DIRECTORY]
set -eu
caller=$PWD
cd "$(dirname "$0")/.."
# shellcheck source=scripts/targets.sh
. scripts/targets.sh
# shellcheck source=scripts/owner.sh
. scripts/owner.sh
# shellcheck source=scripts/outdir.sh
. scripts/outdir.sh
if [ $# -gt 0 ]; then out=$(callersPath "$1" "$caller"); else out=$PWD/build/release; fi
refuseUncommitted

version=$(sed -n '1s/^valuefiles (\([0-9.]*\)).*/\1/p' debian/changelog)
when=$(sed -n 's/^ -- .*>  //p' debian/changelog | head -n 1)
stamp=$(date -u -d "$when" +%s)
targets=$(releaseTargets)

claimOutput "$out"
made "$out" tree
for target in $targets; do
    case $target in *-musl) ;; *) continue ;; esac
    arch=${target%-musl}
    name=valuefiles-$version-$arch-linux-musl
    made "$out" "build-$arch" "$name.tar.gz"
    buildStatic "$target" "$out/build-$arch" || {
        echo "release.sh: run scripts/setup.sh cross $target as root" >&2
        exit 1
    }
    tree=$out/tree/$name
    mkdir -p "$tree/bin" "$tree/share/man/man1" "$tree/share/man/man7"
    for program in spawnValues PrefixTallyReport pairCalc; do
        cp "$out/build-$arch/bin/$program" "$tree/bin/"
        printf '%-10s %-18s %7d bytes\n' "$arch" "$program" "$(wc -c <"$tree/bin/$program")"
    done
    cp man/*.1 "$tree/share/man/man1/"
    cp man/valuefiles.7 "$tree/share/man/man7/"
    cp README.md LICENSE "$tree/"
    chmod -R u=rwX,go=rX "$tree"
    tar -C "$out/tree" --sort=name --format=gnu --mtime="@$stamp" --owner=0 --group=0 --numeric-owner \
        -cf - "$name" | gzip -9n >"$out/$name.tar.gz"
done
made "$out" SHA256SUMS
(cd "$out" && sha256sum ./*.tar.gz | sed 's| \./| |' >SHA256SUMS)
rm -rf --one-file-system "$out/tree" "$out"/build-*
echo "$out"
