# shellcheck shell=sh disable=SC2034  # what crossTools sets is for the scripts that source this
# Sourced by cross.sh, cross-setup.sh and release.sh: the release this
# runs on, its architectures as its own archive lists them, the cross
# tools of each, and how a target's static programs are built.
# shellcheck disable=SC1091  # the running system's
. /etc/os-release
# shellcheck source=scripts/lib/archive.sh
. scripts/lib/archive.sh

# The release in its own words: "Debian 12"; any other system says what
# it is, since the targets are Debian's.
releaseName() {
    if [ "${ID:-}" = debian ]; then
        echo "Debian ${VERSION_ID:-${VERSION_CODENAME:-testing}}"
    else
        echo "${PRETTY_NAME:-this system}, which is not Debian,"
    fi
}

# The Architectures field of the release's main archive, less "all" and
# this machine's: of its Release files (this release's codename), the one
# that lists the most architectures (a partial mirror lists fewer).
releaseArchitectures() {
    native=$(dpkg --print-architecture)
    best=
    releases=$(debianReleases "${VERSION_CODENAME:-}")
    while read -r _ _ file; do
        [ -n "$file" ] || continue
        listed=$(sed -n 's/^Architectures: //p; /^\(MD5Sum\|SHA256\):/q' "$file" | tr ' ' '\n' | grep -v -x -e all -e "$native" | tr '\n' ' ')
        [ "$(echo "$listed" | wc -w)" -le "$(echo "$best" | wc -w)" ] || best=$listed
    done <<EOT
$releases
EOT
    if [ -z "$best" ]; then
        if [ "${ID:-}" != debian ]; then
            echo "$(releaseName) has no Debian release's archive: the targets are a Debian release's" >&2
        else
            echo "$(releaseName)'s main archive is not in apt's lists: run apt-get update (scripts/setup.sh does) first" >&2
        fi
        return 1
    fi
    echo "${best% }"
}

# Sets triplet (as dpkg knows it) and qemu (the emulator of qemu-user that
# runs the target's programs) for architecture $1; false for an
# architecture that dpkg does not know.
crossTools() {
    triplet=$(dpkg-architecture -a"$1" -qDEB_HOST_GNU_TYPE 2>/dev/null) || return 1
    cpu=${triplet%%-*}
    case $cpu in
    i?86) qemu="qemu-i386" ;;
    powerpc64le) qemu="qemu-ppc64le" ;;
    *) qemu="qemu-$cpu" ;;
    esac
}

# Sets muslTriplet, as musl-dev:$1 names its wrapper of the compiler (which
# links against that musl), for architecture $1, this machine's too; false
# where musl-dev:$1 is not installed.
muslTools() {
    muslGcc=$(dpkg -L "musl-dev:$1" 2>/dev/null | grep '^/usr/bin/[^/]*-linux-musl[^/]*-gcc$') || return 1
    muslTriplet=${muslGcc##*/}
    muslTriplet=${muslTriplet%-gcc}
}

# The targets of this release: each architecture but this machine's with
# the release's C library, and each architecture, this machine's too, with
# musl where the release has it (ARCH-musl), as apt knows it.  apt knows
# a foreign architecture's musl only once it is added to dpkg (setup.sh
# cross does): such an ARCH-musl is listed unconfirmed, said on standard
# error.
releaseTargets() {
    architectures=$(releaseArchitectures) || return 1
    native=$(dpkg --print-architecture)
    foreign=$(dpkg --print-foreign-architectures)
    unknown=
    known=$native
    for arch in $architectures; do
        if printf '%s\n' "$foreign" | grep -qx "$arch"; then known="$known $arch"; else unknown="$unknown $arch"; fi
    done
    # One look for all: apt reads every list at each call.
    # shellcheck disable=SC2046  # one word per package
    musl=$(apt-cache show --no-all-versions $(for arch in $known; do echo "musl-dev:$arch"; done) 2>/dev/null |
        sed -n 's/^Architecture: \(.*\)/\1-musl/p' | tr '\n' ' ')
    for arch in $unknown; do
        musl="$musl$arch-musl "
    done
    [ -z "$unknown" ] ||
        echo "unconfirmed:$(for arch in $unknown; do printf ' %s-musl' "$arch"; done) (whether $(releaseName) has musl there is known once scripts/setup.sh cross adds the architecture to dpkg)" >&2
    echo "$architectures ${musl% }"
}

# The parts of target $1 that are missing here, one word each with what
# installs them; nothing when it is ready.  Needs crossTools.
targetMissing() {
    arch=${1%-musl}
    crossTools "$arch" || { echo "no-architecture-$arch"; return 0; }
    command -v "$triplet-g++" >/dev/null 2>&1 || echo "$triplet-g++"
    if [ "$arch" != "$1" ] && ! muslTools "$arch"; then echo "musl-dev:$arch"; fi
    if [ "$arch" != "$(dpkg --print-architecture)" ] && ! command -v "$qemu" >/dev/null 2>&1; then echo "$qemu"; fi
}

# Whether $1 is a target of this release: an architecture but this
# machine's, or any architecture with -musl (whether the release has musl
# for it is for its musl-dev to tell).
isReleaseTarget() {
    case " $(releaseArchitectures) $(dpkg --print-architecture)-musl " in
    *" ${1%-musl} "* | *" $1 "*) return 0 ;;
    esac
    return 1
}

# Configures and builds, in directory $2, the three programs for target $1
# (ARCH or ARCH-musl), statically, stripped, warnings as errors, with
# Debian's cross compiler (this machine's own for its musl target) against
# its C library or, for ARCH-musl, ARCH's musl (scripts/static.cmake).
# Sets program (the build's pairCalc); fails where a part is missing,
# with a line on standard error that names it and its set-up, or where
# the build fails, with its log there.
buildStatic() {
    arch=${1%-musl}
    crossTools "$arch" || { echo "no cross compiler is known here for $arch" >&2; return 1; }
    command -v "$triplet-g++" >/dev/null 2>&1 ||
        { echo "$1 lacks its cross compiler ($triplet-g++): run sudo scripts/setup.sh cross $1" >&2; return 1; }
    mkdir -p "$2"
    muslTriplet=
    if [ "$arch" != "$1" ]; then
        muslTools "$arch" || { echo "$1 lacks musl-dev:$arch: run sudo scripts/setup.sh cross $1" >&2; return 1; }
    fi
    cmake -S . -B "$2" -G Ninja --toolchain "$PWD/scripts/static.cmake" \
        -DVALUEFILES_TRIPLET="$triplet" -DVALUEFILES_MUSL="$muslTriplet" \
        -DCMAKE_BUILD_TYPE=Release -DVALUEFILES_TESTS=OFF -DVALUEFILES_WERROR=ON >"$2/configure.log" 2>&1 ||
        { cat "$2/configure.log" >&2; return 1; }
    cmake --build "$2" >"$2/build.log" 2>&1 || { cat "$2/build.log" >&2; return 1; }
    program=$2/bin/pairCalc
}
