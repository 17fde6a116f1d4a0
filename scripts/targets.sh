# shellcheck shell=sh disable=SC2034  # what crossTools sets is for the scripts that source this
# Sourced by cross.sh, release.sh and setup.sh: the release this runs on,
# its architectures as its own archive lists them, the cross tools of each,
# and how a target's static programs are built.
# shellcheck disable=SC1091  # the running system's
. /etc/os-release

releaseName() {
    echo "Debian ${VERSION_ID:-${VERSION_CODENAME:-testing}}"
}

# The Architectures field of the release's own Release file in apt's lists
# (Origin Debian, Codename this release's), less "all" and this machine's.
releaseArchitectures() {
    native=$(dpkg --print-architecture)
    for file in /var/lib/apt/lists/*_InRelease /var/lib/apt/lists/*_Release; do
        [ -e "$file" ] || continue
        fields=$(sed -n '/^\(Origin\|Codename\|Architectures\): /p; /^\(MD5Sum\|SHA256\):/q' "$file")
        printf '%s\n' "$fields" | grep -qx 'Origin: Debian' || continue
        printf '%s\n' "$fields" | grep -qx "Codename: ${VERSION_CODENAME:-}" || continue
        printf '%s\n' "$fields" | sed -n 's/^Architectures: //p' | tr ' ' '\n' |
            grep -v -x -e all -e "$native" | tr '\n' ' ' | sed 's/ $//'
        echo
        return 0
    done
    echo "$(releaseName) has no Release file in apt's lists: run apt-get update (scripts/setup.sh does) first" >&2
    return 1
}

# Sets triplet, qemu and flags for architecture $1; false for one that no
# cross compiler is known for.
crossTools() {
    flags=
    case $1 in
    amd64) triplet=x86_64-linux-gnu qemu=qemu-x86_64 ;;
    i386) triplet=i686-linux-gnu qemu=qemu-i386 ;;
    arm64) triplet=aarch64-linux-gnu qemu=qemu-aarch64 ;;
    # -Wno-psabi: arm notes that the passing of some arguments changed in
    # GCC 7.1, which matters only when linking with objects built before it.
    armel) triplet=arm-linux-gnueabi qemu=qemu-arm flags=-Wno-psabi ;;
    armhf) triplet=arm-linux-gnueabihf qemu=qemu-arm flags=-Wno-psabi ;;
    loong64) triplet=loongarch64-linux-gnu qemu=qemu-loongarch64 ;;
    mipsel) triplet=mipsel-linux-gnu qemu=qemu-mipsel ;;
    mips64el) triplet=mips64el-linux-gnuabi64 qemu=qemu-mips64el ;;
    ppc64el) triplet=powerpc64le-linux-gnu qemu=qemu-ppc64le ;;
    riscv64) triplet=riscv64-linux-gnu qemu=qemu-riscv64 ;;
    s390x) triplet=s390x-linux-gnu qemu=qemu-s390x ;;
    *) return 1 ;;
    esac
}

# Sets muslGcc (musl's wrapper of the cross compiler, which links against
# that musl) and muslInclude (its C headers) for architecture $1, this
# machine's too, from its installed musl-dev; false where that is not
# installed.
muslTools() {
    muslGcc=$(dpkg -L "musl-dev:$1" 2>/dev/null | grep '^/usr/bin/[^/]*-linux-musl[^/]*-gcc$') || return 1
    muslTriplet=${muslGcc##*/}
    muslTriplet=${muslTriplet%-gcc}
    muslInclude=/usr/include/$muslTriplet
}

# The targets of this release: each architecture but this machine's with
# the release's C library, and each architecture, this machine's too, with
# musl where the release has it (ARCH-musl), as apt knows it.  Fails,
# naming them, where apt does not know an architecture's packages yet (one
# not added to dpkg).
releaseTargets() {
    architectures=$(releaseArchitectures) || return 1
    native=$(dpkg --print-architecture)
    unknown=
    for arch in $architectures; do
        dpkg --print-foreign-architectures | grep -qx "$arch" || unknown="$unknown $arch"
    done
    if [ -n "$unknown" ]; then
        echo "apt does not know the packages of$unknown yet, so whether $(releaseName) has musl there is unknown: run scripts/setup.sh cross as root" >&2
        return 1
    fi
    # One look for all: apt reads every list at each call.
    # shellcheck disable=SC2046  # one word per package
    musl=$(apt-cache show --no-all-versions $(for arch in $native $architectures; do echo "musl-dev:$arch"; done) 2>/dev/null |
        sed -n 's/^Architecture: \(.*\)/\1-musl/p' | tr '\n' ' ')
    echo "$architectures ${musl% }"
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
# (ARCH or ARCH-musl), statically, stripped, warnings as errors: with
# Debian's cross compiler (this machine's own for its musl target) against
# the cross compiler's C library or, for ARCH-musl, ARCH's musl: its C
# headers under libstdc++'s (the programs use nothing of the C++ run-time
# library, only headers), musl's wrapper of the cross compiler to link.
# libstdc++'s configuration asks which glibc it is on with __GLIBC_PREREQ:
# on musl, none.  Sets program (the build's pairCalc) and fails with a line on
# standard error where a part is missing.
buildStatic() {
    arch=${1%-musl}
    crossTools "$arch" || { echo "no cross compiler is known here for $arch" >&2; return 1; }
    command -v "$triplet-g++" >/dev/null 2>&1 || { echo "$1 lacks its cross compiler ($triplet-g++)" >&2; return 1; }
    mkdir -p "$2"
    set -- "$1" "$(cd "$2" && pwd)"
    cxxflags="$flags"
    link="$triplet-g++ -static -s <FLAGS> <CMAKE_CXX_LINK_FLAGS> <LINK_FLAGS> <OBJECTS> -o <TARGET> <LINK_LIBRARIES>"
    if [ "$arch" != "$1" ]; then
        muslTools "$arch" || { echo "$1 lacks musl-dev:$arch" >&2; return 1; }
        includes=$(echo | "$triplet-g++" -x c++ -E -v - 2>&1 |
            sed -n '/^#include <...> search starts here:$/,/^End of search list\.$/p' |
            grep -e '/c++/' -e "^ $("$triplet-g++" -print-file-name=include)\$" | sed 's/^ */-isystem /' | tr '\n' ' ')
        echo '#define __GLIBC_PREREQ(major, minor) 0' >"$2/musl-prereq.h"
        cxxflags="$cxxflags -nostdinc $includes -isystem $muslInclude -include '$2/musl-prereq.h'"
        link="REALGCC=$triplet-gcc $muslGcc -static -s <FLAGS> <CMAKE_CXX_LINK_FLAGS> <LINK_FLAGS> <OBJECTS> -o <TARGET> <LINK_LIBRARIES>"
    fi
    cmake -S . -B "$2" -G Ninja -DCMAKE_BUILD_TYPE=Release -DVALUEFILES_TESTS=OFF -DVALUEFILES_WERROR=ON \
        -DCMAKE_SYSTEM_NAME=Linux -DCMAKE_CXX_COMPILER="$triplet-g++" -DCMAKE_CXX_FLAGS="$cxxflags" \
        -DCMAKE_CXX_LINK_EXECUTABLE="$link" >"$2/configure.log" 2>&1 || { cat "$2/configure.log" >&2; return 1; }
    cmake --build "$2" >"$2/build.log" 2>&1 || { cat "$2/build.log" >&2; return 1; }
    program=$2/bin/pairCalc
}
