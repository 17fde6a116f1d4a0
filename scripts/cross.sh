#!/bin/sh
# Builds the programs and the tests for another Debian architecture with
# Debian's cross compiler, warnings as errors, and runs the whole suite:
# i386 natively where the kernel runs 32-bit x86 programs, the others (and
# i386 elsewhere) through qemu-user, registered with binfmt_misc.  Installs what
# is missing for it, so run it as root.  Everything is linked statically,
# so the emulated programs need no libraries of their architecture at run
# time; the tests' file system is the one built for this machine.
# Usage: cross.sh i386 | arm64 | armel | armhf | mipsel | mips64el | ppc64el | s390x
set -eu
cd "$(dirname "$0")/.."

usage="cross.sh i386 | arm64 | armel | armhf | mipsel | mips64el | ppc64el | s390x"
arch=${1:?usage: $usage}
flags=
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
s390x) triplet=s390x-linux-gnu qemu=qemu-s390x ;;
*) echo "cross.sh: no architecture $arch; usage: $usage" >&2; exit 2 ;;
esac

# The cross compiler, GoogleTest of that architecture and the emulator.
packages=""
command -v "$triplet-g++" >/dev/null 2>&1 || packages="$packages g++-$triplet"
dpkg -s "libgtest-dev:$arch" >/dev/null 2>&1 || packages="$packages libgtest-dev:$arch"
command -v "$qemu" >/dev/null 2>&1 || packages="$packages qemu-user"
[ "$arch" = i386 ] || [ -e "/usr/share/binfmts/$qemu" ] || packages="$packages qemu-user-binfmt binfmt-support"
if [ -n "$packages" ]; then
    export DEBIAN_FRONTEND=noninteractive
    dpkg --add-architecture "$arch"
    apt-get update
    # The libraries of another architecture must match this one's libc.
    # shellcheck disable=SC2086  # one word per package
    apt-get install -y --no-install-recommends libc6 libc6-dev $packages
fi

# The tests' file system for this machine.
native=build/testfs
cmake -S . -B "$native" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$native" --target testfs >/dev/null

build=build/cross-$arch
cmake -S . -B "$build" -G Ninja \
    -DCMAKE_SYSTEM_NAME=Linux -DCMAKE_CXX_COMPILER="$triplet-g++" -DCMAKE_CXX_FLAGS="$flags" \
    -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG=-O0 -DVALUEFILES_WERROR=ON \
    -DCMAKE_EXE_LINKER_FLAGS=-static \
    -DVALUEFILES_TESTFS="$PWD/$native/tests/testfs" >/dev/null
cmake --build "$build" --target pairCalc

# The kernel runs the programs through qemu where it cannot run them itself.
if ! "$build/bin/pairCalc" --version >/dev/null 2>&1 && [ ! -e "/proc/sys/fs/binfmt_misc/$qemu" ]; then
    [ -e /proc/sys/fs/binfmt_misc/register ] ||
        mount -t binfmt_misc binfmt_misc /proc/sys/fs/binfmt_misc
    if [ "$arch" = i386 ]; then
        # Debian leaves 32-bit x86 to the kernel; qemu-user can stand in.
        printf '%s' ':qemu-i386:M::\x7fELF\x01\x01\x01\x00\x00\x00\x00\x00\x00\x00\x00\x00\x02\x00\x03\x00:\xff\xff\xff\xff\xff\xfe\xfe\x00\xff\xff\xff\xff\xff\xff\xff\xff\xfe\xff\xff\xff:/usr/bin/qemu-i386:' \
            >/proc/sys/fs/binfmt_misc/register
    else
        update-binfmts --import "$qemu"
    fi
fi
"$build/bin/pairCalc" --version

cmake --build "$build"
ctest --test-dir "$build" --output-on-failure -j2
