# shellcheck shell=sh disable=SC2034  # what crossTools sets is for the scripts that source this
# Sourced by cross.sh and setup.sh: the release this runs on, its
# architectures as its own archive lists them, and the cross tools of each.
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
