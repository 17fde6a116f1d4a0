#!/bin/sh
# The README's package route as a newcomer takes it on a fresh system, so
# that nothing the machine happens to carry can hide a missing dependency:
# run as the root of a clean root (scripts/debian-root.sh SUITE sh
# tests/package-route.sh), it makes an ordinary user with sudo, gives it
# its own copy of the checkout, and as that user runs the README's
# commands as they stand: the set-up, the package built (with its tests),
# installed with apt and, after the typical road from PATH, removed.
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

# The route as the README gives it, to the letter: the commands indented
# under its "As a Debian package", each answered yes where it asks, as a
# newcomer at a terminal would; the typical road from PATH while the
# package is installed.
awk '/\*\*As a Debian package\*\*/ { on = 1; next }
     on && /^      [^ ]/ { sub(/^ +/, ""); print; seen = 1; next }
     seen { exit }' README.md >"$home/route"
if [ "$(sed -n '$p' "$home/route")" != "sudo apt remove valuefiles" ]; then
    echo "package-route.sh: the README's package route does not end by removing the package:" >&2
    cat "$home/route" >&2
    exit 1
fi
# shellcheck disable=SC2016  # expanded by the user's shell
su "$user" -c 'set -eu
    cd "$HOME/valuefiles"
    step() {
        echo "== $1"
        yes | sh -c "$1" >"$HOME/step.log" 2>&1 || { tail -n 40 "$HOME/step.log"; exit 1; }
    }
    while IFS= read -r command; do
        case $command in
        "sudo apt remove valuefiles")
            echo "== the typical road, from PATH"
            road=$(sh scripts/demo.sh "$(dirname "$(command -v pairCalc)")" </dev/null)
            printf "%s\n" "$road" | tail -n 1
            printf "%s\n" "$road" | grep -qx "== OUTPUT holds 44"
            man -w pairCalc >/dev/null
            ;;
        esac
        step "$command"
    done <"$HOME/route"
    ! command -v pairCalc >/dev/null
'
if find "$home/valuefiles" ! -user "$user" | grep -q .; then
    echo "package-route.sh: files of another owner in the user's checkout" >&2
    exit 1
fi
echo "the package route works for an ordinary user with sudo"
