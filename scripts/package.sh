#!/bin/sh
# Builds the Debian package in BUILD-DIRECTORY (default build/package),
# checks it with lintian (any error or warning fails), unpacks it into a
# scratch root and runs the typical road with the unpacked programs.
# Prints the package's path.  The package is reproducible, from a git
# checkout or an exported tarball alike: its times are the date of the top
# entry of packaging/changelog (SOURCE_DATE_EPOCH, unless already set).
# Usage: package.sh [BUILD-DIRECTORY]
set -eu
cd "$(dirname "$0")/.."
# shellcheck source=scripts/owner.sh
. scripts/owner.sh
build=${1:-build/package}
# The modes of what is packed come from the umask: fixed, so that every
# user gets the same bytes, with directories 0755 and files 0644 or 0755.
umask 022

missing=""
for tool in cmake cpack ninja g++ dpkg-buildflags dpkg-parsechangelog dpkg-shlibdeps dpkg-deb lintian file; do
    command -v "$tool" >/dev/null 2>&1 || missing="$missing $tool"
done
if [ -n "$missing" ]; then
    echo "package.sh needs:$missing (scripts/setup.sh package installs them)" >&2
    exit 1
fi
if [ -z "${SOURCE_DATE_EPOCH:-}" ]; then
    SOURCE_DATE_EPOCH=$(dpkg-parsechangelog -l packaging/changelog -S Timestamp)
fi
export SOURCE_DATE_EPOCH

# Debian's hardening flags, as its own packages are built with them; the
# build directory's name is kept out of the binaries.
export DEB_BUILD_MAINT_OPTIONS=hardening=+all
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DVALUEFILES_TESTS=OFF \
    -DCMAKE_CXX_FLAGS="$(dpkg-buildflags --get CPPFLAGS) $(dpkg-buildflags --get CXXFLAGS) -ffile-prefix-map=$(mkdir -p "$build" && cd "$build" && pwd)=." \
    -DCMAKE_EXE_LINKER_FLAGS="$(dpkg-buildflags --get LDFLAGS)" >/dev/null
cmake --build "$build" >/dev/null
rm -f "$build"/valuefiles_*.deb
# cpack and lintian speak only when something is wrong: cpack's progress
# line and lintian's note on running as root are left out.
(cd "$build" && cpack -G DEB >cpack.log 2>&1) || { cat "$build/cpack.log" >&2; exit 1; }
package=$(ls "$build"/valuefiles_*.deb)

# Any error or warning fails the package.
found=0
findings=$(lintian --fail-on error,warning "$package" 2>&1) || found=1
printf '%s\n' "$findings" | grep -v -e '^running with root privileges is not recommended!$' -e '^$' >&2 || true
[ "$found" -eq 0 ] || exit 1

root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT
dpkg-deb -x "$package" "$root"
for f in usr/bin/spawnValues usr/bin/PrefixTallyReport usr/bin/pairCalc \
         usr/share/man/man1/spawnValues.1.gz usr/share/man/man1/PrefixTallyReport.1.gz \
         usr/share/man/man1/pairCalc.1.gz \
         usr/share/doc/valuefiles/copyright usr/share/doc/valuefiles/changelog.gz; do
    [ -f "$root/$f" ] || { echo "package lacks /$f" >&2; exit 1; }
done
road=$(sh scripts/demo.sh "$root/usr/bin")
printf '%s\n' "$road"
printf '%s\n' "$road" | grep -qx '== OUTPUT holds 44' || { echo "the road did not end in 44" >&2; exit 1; }
echo "package: $package"
