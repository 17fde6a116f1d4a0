#!/bin/sh
# The release is the same bytes whoever makes it: made into build/release
# by two runs at once, then by nobody under umask 0002 from a clone at a
# path with a blank, and compared; and its programs are the ones the suite
# checked, in build/cross-TARGET/bin of the first of the TESTED directories
# (checkouts) that has them.  Needs root (to be nobody) and a git checkout
# whose changes are committed.
# Usage: tests/release-bytes.sh TESTED...
set -eu
cd "$(dirname "$0")/.."
# shellcheck source=tests/lib/as-user.sh
. tests/lib/as-user.sh
[ $# -gt 0 ] || { echo "usage: release-bytes.sh TESTED..." >&2; exit 2; }
scratch=$(mktemp -d)
trap 'rm -rf --one-file-system "$scratch"' EXIT
chmod 0755 "$scratch"
version=$(dpkg-parsechangelog --show-field Version)
sums=valuefiles-$version-SHA256SUMS
# Two releases into one directory at once: both succeed, each building in
# a place of its own, and what they leave there is one whole release.
scripts/release.sh build/release >/dev/null &
first=$!
scripts/release.sh build/release
wait "$first"
(cd build/release && sha256sum --quiet -c "$sums")
user="$scratch/a clone"
git clone -q . "$user"
chown -R nobody "$user"
# shellcheck disable=SC2016  # expanded by the inner shell
(asUser nobody "$user" sh -c \
    'umask 0002 && cd "$1" && scripts/release.sh build/release >/dev/null' sh "$user")
cmp "build/release/$sums" "$user/build/release/$sums"
if find "$user" ! -user nobody | grep -q .; then echo "release-bytes.sh: files of another owner in nobody's clone" >&2; exit 1; fi
mkdir "$scratch/unpacked"
for archive in build/release/valuefiles-"$version"-*.tar.gz; do
    tar -xzf "$archive" -C "$scratch/unpacked"
done
for tree in "$scratch"/unpacked/valuefiles-*-linux-musl; do
    arch=${tree##*/valuefiles-"$version"-}
    arch=${arch%-linux-musl}
    tested=
    for checkout in "$@"; do
        [ -d "$checkout/build/cross-$arch-musl/bin" ] || continue
        tested=$checkout/build/cross-$arch-musl/bin
        break
    done
    [ -n "$tested" ] || { echo "release-bytes.sh: $arch-musl's programs were not tested" >&2; exit 1; }
    for program in spawnValues PrefixTallyReport pairCalc; do
        cmp "$tested/$program" "$tree/bin/$program"
    done
done
echo "the release is the same bytes twice, and its programs are the ones tested"
