# shellcheck shell=sh
# Sourced by the scripts that take the source from the checkout or build
# what carries its version: what git says of it, asked of git.  Run from
# the checkout's top.

# Whether the checkout is git's: its top holds .git.  A copy without one
# (an exported tarball) is not.  Where git is missing or refuses the
# checkout (another owner's, say), the script stops with git's words:
# nothing can be known of its changes.
isGitCheckout() {
    [ -e .git ] || return 1
    command -v git >/dev/null 2>&1 || {
        echo "${0##*/}: this checkout is git's, and git is not installed: sudo apt-get install git" >&2
        exit 1
    }
    refusal=$(LC_ALL=C git rev-parse --git-dir 2>&1 >/dev/null) || {
        echo "${0##*/}: git refuses this checkout, so what it holds cannot be known:" >&2
        printf '%s\n' "$refusal" | sed 's/^/  /' >&2
        exit 1
    }
}

# The part of the checkout that directory $1 is, as a path from its top
# ("" where $1 lies outside it, or is its top).
insideCheckout() {
    top=$(pwd -P)
    inside=$(physicalPath "$1")
    case $inside/ in
    "$top"/?*) printf '%s\n' "${inside#"$top"/}" ;;
    *) echo ;;
    esac
}

# The source, as a tar stream on standard output: the files git lists
# (tracked, and untracked ones it does not ignore) or, in a copy without
# git, all but the build directory; never what lies in directory $1 (the
# clean roots, say), "" for none.
sourceTarWithout() {
    leftOut=
    [ -z "$1" ] || leftOut=$(insideCheckout "$1")
    if isGitCheckout; then
        git ls-files -z --cached --others --exclude-standard -- . ${leftOut:+":(top,exclude)$leftOut"} |
            tar --null -T - -cf -
    else
        tar --exclude=./build ${leftOut:+"--exclude=./$leftOut"} -cf - .
    fi
}

# All of the source, as sourceTarWithout gives it.
sourceTar() {
    sourceTarWithout ""
}

# Refuses a git checkout with changes that are not committed, naming them:
# what is built from it would carry the committed version's name.  Files
# that git is told to take as unchanged (assume-unchanged, skip-worktree)
# count as changes.  What lies in the output directory $1, where given and
# inside the checkout, is the scripts' own results and counts as none.
refuseUncommitted() {
    isGitCheckout || return 0
    leftOut=
    [ -z "${1:-}" ] || leftOut=$(insideCheckout "$1")
    changed=$(LC_ALL=C git status --porcelain --untracked-files=all -- . ${leftOut:+":(top,exclude)$leftOut"})
    hidden=$(LC_ALL=C git ls-files -v | sed -n 's/^[a-zS] /hidden from git status: /p')
    [ -n "$changed$hidden" ] || return 0
    echo "${0##*/}: the checkout has changes that are not committed; commit them first, or stash them:" >&2
    printf '%s\n' "$changed" "$hidden" | sed '/^$/d; s/^/  /' >&2
    exit 1
}
