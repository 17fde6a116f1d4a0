# shellcheck shell=sh disable=SC2154  # $scripts: the folder, set by the script that sources this
# Sourced by setup.sh and cross-setup.sh: what is missing is noted, then
# installed from Debian's packages in one go (scripts/apt-install.sh, with
# sudo where not run as root).  $scripts is the scripts' folder.

packages=""
need() {  # need COMMAND-OR-FILE PACKAGE
    case $1 in
    /*) [ -e "$1" ] || packages="$packages $2" ;;
    *) command -v "$1" >/dev/null 2>&1 || packages="$packages $2" ;;
    esac
}
# A package that no command or file of its own shows: asked of dpkg.
needPackage() {  # needPackage PACKAGE
    [ "$(dpkg-query -W -f='${db:Status-Status}' "$1" 2>/dev/null)" = installed ] || packages="$packages $1"
}
install() {
    [ -n "$packages" ] || return 0
    if [ "$(id -u)" -ne 0 ] && ! command -v sudo >/dev/null 2>&1; then
        echo "${0##*/} must install$packages: run it as root (su -c '$0${1:+ $1}')" >&2
        exit 1
    fi
    # shellcheck disable=SC2086  # one word per package
    "$scripts/apt-install.sh" $packages
    packages=""
}
