# Sourced by the scripts that run Tarnwick's Windows build under Wine on an X server of their
# own (not a test itself): start_xvfb comes from tests/support/xvfb.bash.

. "$(dirname "${BASH_SOURCE[0]}")/../support/xvfb.bash"

# A Unix path as Wine names it: Z: is the Unix root.
windows_path() {
    local path
    path=$(realpath "$1")
    echo "Z:${path//\//\\}"
}
