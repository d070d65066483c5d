# Sourced by the tests on real media (not a test itself): finds the test binary a script runs
# and skips the script, with exit code 77, where a private mount namespace is refused.

# media_binary SCRIPT BUILD NAME: the path of tests/NAME under the build folder, or exit 1.
media_binary() {
    local binary="$2/tests/$3"
    if [ ! -x "$binary" ]; then
        echo "$1: $binary is not built" >&2
        exit 1
    fi
    realpath "$binary"
}

require_mount_namespace() {
    if ! unshare -m --propagation private true 2>/dev/null; then
        echo "SKIP: a private mount namespace is refused here (unshare -m needs root)"
        exit 77
    fi
}
