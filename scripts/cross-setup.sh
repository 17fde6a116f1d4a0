#!/bin/sh
# The cross set-up: installs, from Debian's packages, what scripts/cross.sh
# and scripts/release.sh need for each TARGET (all of the release's by
# default): Debian's cross compiler (with its own C library), qemu-user
# (its emulators, which cross.sh names; none is registered with the
# kernel), file and dpkg-dev; for ARCH-musl, musl-dev:ARCH, for which ARCH
# is added to dpkg (nothing else of it is installed).  `setup.sh cross`
# runs it after the build's own packages.  Installing needs root: run by
# another user it asks sudo, where there is one.
# Usage: cross-setup.sh [TARGET...]
set -eu
# shellcheck source=scripts/lib/usage.sh
. "$(dirname "$0")/lib/usage.sh"
answerUsage -- "$@"
scripts=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=scripts/lib/packages.sh
. "$scripts/lib/packages.sh"
cd "$scripts/.."
# shellcheck source=scripts/lib/targets.sh
. scripts/lib/targets.sh
as_root=
[ "$(id -u)" -eq 0 ] || as_root=sudo
native=$(dpkg --print-architecture)
named=$#
if [ $# -eq 0 ]; then
    architectures=$(releaseArchitectures)
    # shellcheck disable=SC2046,SC2086  # one word per target
    set -- $architectures $(for arch in "$native" $architectures; do echo "$arch-musl"; done)
fi
for target in "$@"; do
    isReleaseTarget "$target" || { echo "cross-setup.sh: $target is no target of $(releaseName)" >&2; exit 2; }
done

# A musl target's C library is its architecture's musl-dev, which dpkg
# takes once the architecture is added (only musl of it is installed), and
# apt once it has read the lists again (below, whether or not anything else
# is installed).
foreign=
for target in "$@"; do
    arch=${target%-musl}
    if [ "$arch" = "$target" ] || [ "$arch" = "$native" ]; then continue; fi
    foreign=1
    dpkg --print-foreign-architectures | grep -qx "$arch" || $as_root dpkg --add-architecture "$arch"
done

# dpkg-architecture names each target's tools.
need dpkg-architecture dpkg-dev
[ -z "$packages" ] || install "$*"
need file file
musl=
for target in "$@"; do
    arch=${target%-musl}
    crossTools "$arch" || { echo "cross-setup.sh: no cross compiler is known here for $arch" >&2; exit 2; }
    command -v "$triplet-g++" >/dev/null 2>&1 || packages="$packages g++-$triplet"
    [ "$arch" = "$target" ] || musl="$musl $arch"
    [ "$arch" != "$native" ] || continue
    # The suite runs another architecture's programs through qemu-user's
    # emulator by name (cross.sh): nothing is registered with the kernel.
    need "$qemu" qemu-user
done
if [ -z "$packages" ] && [ -n "$foreign" ]; then
    "$scripts/apt-install.sh" --update >/dev/null
elif ! (install "$*"); then
    echo "cross-setup.sh: the cross tools of $* cannot be installed from $(releaseName) (apt's lines above)" >&2
    exit 1
fi
packages=""

# musl-dev of each architecture for which the release has it (apt knows
# now); one for which it has none is refused where named, and only noted
# where the targets are all of the release's.
if [ -n "$musl" ]; then
    # shellcheck disable=SC2046  # one word per package
    has=" $(apt-cache show --no-all-versions $(for arch in $musl; do echo "musl-dev:$arch"; done) 2>/dev/null |
        sed -n 's/^Architecture: //p' | tr '\n' ' ')"
    for arch in $musl; do
        case $has in
        *" $arch "*) dpkg -s "musl-dev:$arch" >/dev/null 2>&1 || packages="$packages musl-dev:$arch" ;;
        *) if [ "$named" -gt 0 ]; then
               echo "cross-setup.sh: $(releaseName) has no musl for $arch" >&2
               exit 1
           fi
           echo "cross-setup.sh: $(releaseName) has no musl for $arch: no $arch-musl target" ;;
        esac
    done
    if ! (install "$*"); then
        echo "cross-setup.sh: musl for$musl cannot be installed from $(releaseName) (apt's lines above)" >&2
        exit 1
    fi
fi

