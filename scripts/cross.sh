#!/bin/sh
# Builds the programs for another target, warnings as errors, and runs the
# whole suite against them, as the checkout's owner.  What a target needs
# is installed, and its emulator registered, by `scripts/setup.sh cross
# TARGET...`, as root; a target that lacks any of it is refused with the
# part that is missing.
#   ARCH   an architecture of the Debian release this runs on, other than
#          this machine's, with Debian's cross compiler: programs and tests
#          are linked statically, against the cross compiler's own C
#          library and a GoogleTest built from its source, so that nothing
#          of the target's architecture is installed beside this machine's
#          (whose C library may be newer than the target's can be).  i386 runs natively
#          where the kernel runs 32-bit x86 programs; the others (and i386
#          elsewhere) run through qemu-user, registered with binfmt_misc.
#          The tests' file system is the one built for this machine.
#   musl   the three programs linked statically against musl for this
#          machine's architecture, tested by the suite built as usual.
# The programs land in build/cross-TARGET/bin.
#   --list the architectures of the release this runs on, from its Release
#          file, less this machine's.
# Usage: cross.sh ARCH | musl | --list
set -eu
cd "$(dirname "$0")/.."
# shellcheck source=scripts/targets.sh
. scripts/targets.sh
target=${1:?usage: cross.sh ARCH | musl | --list}
if [ "$target" = --list ]; then
    releaseArchitectures
    exit 0
fi
# shellcheck source=scripts/owner.sh
. scripts/owner.sh

# The tests' file system for this machine.
nativeTestFs() {
    native=build/testfs
    cmake -S . -B "$native" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
    cmake --build "$native" --target testfs noflock >/dev/null
    echo "$PWD/$native/tests/testfs"
}

# Builds build directory $1; the test library's note that its static
# getaddrinfo needs shared libraries at run time, which no test calls, is
# kept from the user.
build() {
    log=$1/build.log
    mkdir -p "$1"
    cmake --build "$1" >"$log" 2>&1 || { cat "$log" >&2; exit 1; }
    grep -v -e 'statically linked applications requires' -e ': in function' -e '^\[' "$log" || true
}

refuse() {
    echo "cross.sh: $target lacks $1: run scripts/setup.sh cross $target as root" >&2
    exit 1
}

dir=build/cross-$target

if [ "$target" = musl ]; then
    command -v musl-gcc >/dev/null 2>&1 || refuse "musl-gcc (musl-tools)"
    # g++ with the C++ headers of this machine over musl's C headers, and
    # musl-gcc as the linker.  The programs use nothing of the C++ run-time
    # library, only headers.  libstdc++'s configuration header asks which
    # glibc it is on with __GLIBC_PREREQ: on musl, none.  The header that
    # says so is named in quotes, for a path with blanks.
    machine=$(g++ -dumpmachine)
    musl=/usr/include/$(echo "$machine" | sed 's/-gnu[a-z0-9]*$/-musl/')
    includes=$(echo | g++ -x c++ -E -v - 2>&1 |
        sed -n '/^#include <...> search starts here:$/,/^End of search list\.$/p' |
        grep -e '/c++/' -e "^ $(g++ -print-file-name=include)\$" | sed 's/^ */-isystem /' | tr '\n' ' ')
    mkdir -p "$dir"
    echo '#define __GLIBC_PREREQ(major, minor) 0' >"$dir/musl-prereq.h"
    cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=Release -DVALUEFILES_TESTS=OFF -DVALUEFILES_WERROR=ON \
        -DCMAKE_CXX_COMPILER=g++ \
        -DCMAKE_CXX_FLAGS="-nostdinc $includes -isystem $musl -include '$PWD/$dir/musl-prereq.h'" \
        -DCMAKE_CXX_LINK_EXECUTABLE="musl-gcc -static <FLAGS> <CMAKE_CXX_LINK_FLAGS> <LINK_FLAGS> <OBJECTS> -o <TARGET> <LINK_LIBRARIES>" \
        >/dev/null
    build "$dir"
    "$dir/bin/pairCalc" --version
    tests=$dir/tests
    cmake -S . -B "$tests" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG=-O0 -DVALUEFILES_WERROR=ON \
        -DVALUEFILES_PROGRAMS="$PWD/$dir/bin" >/dev/null
    build "$tests"
    ctest --test-dir "$tests" --output-on-failure -j4
    exit 0
fi

case " $(releaseArchitectures) " in
*" $target "*) ;;
*) echo "cross.sh: $target is no architecture of $(releaseName) besides this machine's; these are: $(releaseArchitectures)" >&2
   exit 2 ;;
esac
arch=$target
crossTools "$arch" || { echo "cross.sh: no cross compiler is known here for $arch" >&2; exit 2; }
command -v "$triplet-g++" >/dev/null 2>&1 || refuse "its cross compiler ($triplet-g++)"
[ -e /usr/src/googletest/googletest/CMakeLists.txt ] || refuse "GoogleTest's source (googletest)"

native=$(nativeTestFs)
cmake -S . -B "$dir" -G Ninja \
    -DCMAKE_SYSTEM_NAME=Linux -DCMAKE_CXX_COMPILER="$triplet-g++" -DCMAKE_CXX_FLAGS="$flags" \
    -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG=-O0 -DVALUEFILES_WERROR=ON \
    -DCMAKE_EXE_LINKER_FLAGS=-static -DVALUEFILES_GTEST_SOURCE=/usr/src/googletest \
    -DVALUEFILES_TESTFS="$native" >/dev/null
cmake --build "$dir" --target pairCalc >/dev/null
"$dir/bin/pairCalc" --version >/dev/null 2>&1 || refuse "a registered emulator ($qemu through binfmt_misc)"
"$dir/bin/pairCalc" --version
build "$dir"
# Four at a time, as the test command: most rows wait rather than compute.
ctest --test-dir "$dir" --output-on-failure -j4
