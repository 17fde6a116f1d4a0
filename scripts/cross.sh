#!/bin/sh
# Builds the programs for another target, warnings as errors, and runs the
# whole suite against them.  Installs what is missing for it, so run it as
# root.
#   ARCH   another release architecture of the Debian release this runs
#          on, with Debian's cross compiler: programs and tests are linked
#          statically, so that the emulated programs need no libraries of
#          their architecture at run time.  i386 runs natively where the
#          kernel runs 32-bit x86 programs; the others (and i386 elsewhere)
#          run through qemu-user, registered with binfmt_misc.  The tests'
#          file system is the one built for this machine.
#   musl   the three programs linked statically against musl for this
#          machine's architecture, tested by the suite built as usual.
# The programs land in build/cross-TARGET/bin.
# Usage: cross.sh ARCH | musl
set -eu
cd "$(dirname "$0")/.."

# The release architectures besides amd64, of the release this runs on.
# shellcheck disable=SC1091  # the running system's
. /etc/os-release
case ${VERSION_CODENAME:-} in
bookworm) release="Debian 12" arches="i386 arm64 armel armhf mipsel mips64el ppc64el s390x" ;;
*) release="Debian ${VERSION_ID:-${VERSION_CODENAME:-testing}}" arches="i386 arm64 armel armhf ppc64el riscv64 s390x" ;;
esac
usage="cross.sh $(echo "$arches" | sed 's/ / | /g') | musl"
target=${1:?usage: $usage}
if [ "$target" = --list ]; then
    echo "$arches musl"
    exit 0
fi

install() {  # install [ARCHITECTURE] PACKAGE...
    [ $# -gt 1 ] || return 0
    if [ -n "$1" ]; then
        dpkg --add-architecture "$1"
        # The libraries of another architecture must match this one's libc.
        set -- "$@" libc6 libc6-dev
    fi
    shift
    scripts/apt-install.sh "$@"
}

# The tests' file system for this machine.
nativeTestFs() {
    native=build/testfs
    cmake -S . -B "$native" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
    cmake --build "$native" --target testfs noflock >/dev/null
    echo "$PWD/$native/tests/testfs"
}

build=build/cross-$target

if [ "$target" = musl ]; then
    command -v musl-gcc >/dev/null 2>&1 || install "" musl-tools
    # g++ with the C++ headers of this machine over musl's C headers, and
    # musl-gcc as the linker.  The programs use nothing of the C++ run-time
    # library, only headers.  libstdc++'s configuration header asks which
    # glibc it is on with __GLIBC_PREREQ: on musl, none.
    machine=$(g++ -dumpmachine)
    musl=/usr/include/$(echo "$machine" | sed 's/-gnu[a-z0-9]*$/-musl/')
    includes=$(echo | g++ -x c++ -E -v - 2>&1 |
        sed -n '/^#include <...> search starts here:$/,/^End of search list\.$/p' |
        grep -e '/c++/' -e "^ $(g++ -print-file-name=include)\$" | sed 's/^ */-isystem /' | tr '\n' ' ')
    mkdir -p "$build"
    echo '#define __GLIBC_PREREQ(major, minor) 0' >"$build/musl-prereq.h"
    cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DVALUEFILES_TESTS=OFF -DVALUEFILES_WERROR=ON \
        -DCMAKE_CXX_COMPILER=g++ \
        -DCMAKE_CXX_FLAGS="-nostdinc $includes -isystem $musl -include $PWD/$build/musl-prereq.h" \
        -DCMAKE_CXX_LINK_EXECUTABLE="musl-gcc -static <FLAGS> <CMAKE_CXX_LINK_FLAGS> <LINK_FLAGS> <OBJECTS> -o <TARGET> <LINK_LIBRARIES>" \
        >/dev/null
    cmake --build "$build"
    "$build/bin/pairCalc" --version
    tests=$build/tests
    cmake -S . -B "$tests" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG=-O0 -DVALUEFILES_WERROR=ON \
        -DVALUEFILES_PROGRAMS="$PWD/$build/bin" >/dev/null
    cmake --build "$tests"
    ctest --test-dir "$tests" --output-on-failure -j2
    exit 0
fi

flags=
case " $arches " in
*" $target "*) ;;
*) echo "cross.sh: $target is no release architecture of $release; usage: $usage" >&2; exit 2 ;;
esac
arch=$target
case $arch in
i386) triplet=i686-linux-gnu qemu=qemu-i386 ;;
arm64) triplet=aarch64-linux-gnu qemu=qemu-aarch64 ;;
# -Wno-psabi: armhf notes that the passing of some arguments changed in
# GCC 7.1, which matters only when linking with objects built before it.
armel) triplet=arm-linux-gnueabi qemu=qemu-arm flags=-Wno-psabi ;;
armhf) triplet=arm-linux-gnueabihf qemu=qemu-arm flags=-Wno-psabi ;;
mipsel) triplet=mipsel-linux-gnu qemu=qemu-mipsel ;;
mips64el) triplet=mips64el-linux-gnuabi64 qemu=qemu-mips64el ;;
ppc64el) triplet=powerpc64le-linux-gnu qemu=qemu-ppc64le ;;
riscv64) triplet=riscv64-linux-gnu qemu=qemu-riscv64 ;;
s390x) triplet=s390x-linux-gnu qemu=qemu-s390x ;;
esac

# The cross compiler, GoogleTest of that architecture and the emulator,
# with its binfmt_misc entries in whichever form the release ships them.
packages=""
command -v "$triplet-g++" >/dev/null 2>&1 || packages="$packages g++-$triplet"
dpkg -s "libgtest-dev:$arch" >/dev/null 2>&1 || packages="$packages libgtest-dev:$arch"
command -v "$qemu" >/dev/null 2>&1 || packages="$packages qemu-user"
if [ "$arch" != i386 ]; then
    dpkg -s qemu-user-binfmt >/dev/null 2>&1 || packages="$packages qemu-user-binfmt"
fi
# shellcheck disable=SC2086  # one word per package
install "$arch" $packages

native=$(nativeTestFs)
cmake -S . -B "$build" -G Ninja \
    -DCMAKE_SYSTEM_NAME=Linux -DCMAKE_CXX_COMPILER="$triplet-g++" -DCMAKE_CXX_FLAGS="$flags" \
    -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG=-O0 -DVALUEFILES_WERROR=ON \
    -DCMAKE_EXE_LINKER_FLAGS=-static \
    -DVALUEFILES_TESTFS="$native" >/dev/null
cmake --build "$build" --target pairCalc

# The kernel runs the programs through qemu where it cannot run them itself.
if ! "$build/bin/pairCalc" --version >/dev/null 2>&1 && [ ! -e "/proc/sys/fs/binfmt_misc/$qemu" ]; then
    [ -e /proc/sys/fs/binfmt_misc/register ] ||
        mount -t binfmt_misc binfmt_misc /proc/sys/fs/binfmt_misc
    if [ "$arch" = i386 ]; then
        # Debian leaves 32-bit x86 to the kernel; qemu-user can stand in.
        printf '%s' ':qemu-i386:M::\x7fELF\x01\x01\x01\x00\x00\x00\x00\x00\x00\x00\x00\x00\x02\x00\x03\x00:\xff\xff\xff\xff\xff\xfe\xfe\x00\xff\xff\xff\xff\xff\xff\xff\xff\xfe\xff\xff\xff:/usr/bin/qemu-i386:' \
            >/proc/sys/fs/binfmt_misc/register
    elif [ -e "/usr/lib/binfmt.d/$qemu.conf" ]; then
        # systemd-binfmt's form: one registration line.
        grep -v -e '^#' -e '^$' "/usr/lib/binfmt.d/$qemu.conf" >/proc/sys/fs/binfmt_misc/register
    else
        command -v update-binfmts >/dev/null 2>&1 || install "" binfmt-support
        update-binfmts --import "$qemu"
    fi
fi
"$build/bin/pairCalc" --version

cmake --build "$build"
ctest --test-dir "$build" --output-on-failure -j2
