# shellcheck shell=sh
# Sourced by the hooks in scripts/root-hooks: one of mmdebstrap's special
# hooks (tar-in, sync-in, sync-out, ...) run from a hook file, as its
# manual's own hooks do, on the root ROOT.
special() {  # special ROOT COMMAND ARGUMENT...
    root=$1
    shift
    "$MMDEBSTRAP_ARGV0" --hook-helper "$root" "$MMDEBSTRAP_MODE" "$MMDEBSTRAP_HOOK" env "$MMDEBSTRAP_VERBOSITY" "$@" \
        <&"$MMDEBSTRAP_HOOKSOCK" >&"$MMDEBSTRAP_HOOKSOCK"
}
