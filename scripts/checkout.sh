# shellcheck shell=sh
# Sourced by the scripts that take the source from the checkout
# (package.sh, debian-package.sh, debian-root.sh).

# The source, as a tar stream on standard output: the files git lists
# (tracked, and untracked ones it does not ignore) or, in a copy without
# git (an exported tarball), all but the build directory.  Run from the
# checkout's top.
sourceTar() {
    if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
        git ls-files -z --cached --others --exclude-standard | tar --null -T - -cf -
    else
        tar --exclude=./build -cf - .
    fi
}
