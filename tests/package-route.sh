#!/bin/sh
# The README's package route as a newcomer takes it on a fresh system, so
# that nothing the machine happens to carry can hide a missing dependency:
# run as the root of a clean root (scripts/debian-root.sh SUITE sh
# tests/package-route.sh), it makes an ordinary user with sudo, gives it
# its own copy of the checkout, and as that user runs the set-up, builds
# the package (with its tests), installs it with apt, runs the typical
# road from PATH and removes the package again.
set -eu
cd "$(dirname "$0")/.."
# It installs packages and makes a user: only in a root made for it.
if [ ! -e /etc/valuefiles-clean-root ]; then
    echo "package-route.sh changes the system it runs on: it runs only in a clean root (scripts/debian-root.sh trixie sh tests/package-route.sh)" >&2
    exit 2
fi
user=newcomer
export DEBIAN_FRONTEND=noninteractive
apt-get -q update >/dev/null
apt-get -q install -y --no-install-recommends sudo >/dev/null
useradd --create-home "$user"
echo "$user ALL=(ALL) NOPASSWD: ALL" >"/etc/sudoers.d/$user"
chmod 0440 "/etc/sudoers.d/$user"
home=/home/$user
cp -a . "$home/valuefiles"
chown -R "$user:$user" "$home/valuefiles"

# shellcheck disable=SC2016  # expanded by the user's shell
su "$user" -c 'set -eu
    cd "$HOME/valuefiles"
    echo "== sudo scripts/setup.sh package"
    sudo scripts/setup.sh package >"$HOME/setup.log" 2>&1 || { cat "$HOME/setup.log"; exit 1; }
    echo "== scripts/package.sh"
    scripts/package.sh
    echo "== sudo apt-get install ./build/package/valuefiles_*.deb"
    sudo DEBIAN_FRONTEND=noninteractive apt-get -q install -y ./build/package/valuefiles_*.deb >/dev/null
    echo "== the typical road, from PATH"
    road=$(sh scripts/demo.sh "$(dirname "$(command -v pairCalc)")")
    printf "%s\n" "$road" | tail -n 1
    printf "%s\n" "$road" | grep -qx "== OUTPUT holds 44"
    man -w pairCalc >/dev/null
    echo "== sudo apt remove valuefiles"
    sudo DEBIAN_FRONTEND=noninteractive apt-get -q remove -y valuefiles >/dev/null
    ! command -v pairCalc >/dev/null
'
if find "$home/valuefiles" ! -user "$user" | grep -q .; then
    echo "package-route.sh: files of another owner in the user's checkout" >&2
    exit 1
fi
echo "the package route works for an ordinary user with sudo"
